import type { AnalysisResult, Float } from '../api/commands';
import { useTranslation } from '../i18n/TranslationProvider';

// Seconds with one decimal and "s"; a value that did not survive as a number shows a dash.
export function seconds(value: Float | undefined): string {
  return typeof value === 'number' && Number.isFinite(value) ? `${value.toFixed(1)}s` : '—';
}

// Milliseconds shown as seconds: 1234 reads 1.2s.
export function inferenceTime(ms: number): string {
  return seconds(ms / 1000);
}

// The term and value pairs of an analysis, in display order.
export function analysisRows(analysis: AnalysisResult): { key: string; value: string }[] {
  const rows = [
    { key: 'audit.popover.model', value: analysis.modelName },
    { key: 'audit.popover.inferenceTime', value: inferenceTime(analysis.inferenceMs) },
  ];
  const meta = analysis.metadata;
  if (meta?.kind === 'audio') {
    rows.push(
      { key: 'audit.popover.duration', value: `${seconds(meta.analyzedSeconds)} / ${seconds(meta.durationSeconds)}` },
      { key: 'audit.popover.windowsAnalyzed', value: String(meta.windowsAnalyzed) },
      { key: 'audit.popover.sampleRate', value: `${meta.sampleRate} Hz` },
    );
  } else if (meta?.kind === 'video') {
    rows.push(
      { key: 'audit.popover.duration', value: seconds(meta.durationSeconds) },
      { key: 'audit.popover.framesAnalyzed', value: String(meta.framesAnalyzed) },
    );
  }
  return rows;
}

export function AnalysisDetails({ analysis }: { analysis: AnalysisResult }) {
  const { translate: t } = useTranslation();
  return (
    <div className="details4" data-testid="analysis-details">
      <dl>
        {analysisRows(analysis).map((row) => (
          <div key={row.key} className="details4-row">
            <dt>{t(row.key)}</dt>
            <dd className="mono4e" title={row.key === 'audit.popover.model' ? row.value : undefined}>
              {row.value}
            </dd>
          </div>
        ))}
      </dl>
      {analysis.note && <p className="details4-note">{analysis.note}</p>}
    </div>
  );
}
