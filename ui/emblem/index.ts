export { EmblemCanvas, type EmblemCanvasProps } from './EmblemCanvas';
export { EmblemImage, type EmblemImageProps } from './EmblemImage';
export {
  drawPrism,
  renderStill,
  startEmblem,
  type EmblemHandle,
  type EmblemKind,
  type EmblemOptions,
  type EmblemRenderer,
  type EmblemState,
} from './renderer';
