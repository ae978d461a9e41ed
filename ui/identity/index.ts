export { IdentityModal, shortKey } from './IdentityModal';
export { RecoveryPhraseGrid } from './RecoveryPhraseGrid';
export { useIdentityGate, type IdentityGate } from './identityGate';
