import type { WorkflowStep } from '../api/commands';
import { useTranslation } from '../i18n/TranslationProvider';
import { flowSteps } from './flowModel';

// The five steps with the current one marked; it only displays progress.
export function StepRail({ step }: { step: WorkflowStep }) {
  const { translate: t } = useTranslation();
  const current = flowSteps.findIndex((s) => s.id === step);
  return (
    <ol className="steps4">
      {flowSteps.map((s, i) => (
        <li
          key={s.id}
          className={i < current ? 'step4 done' : i === current ? 'step4 on' : 'step4'}
          aria-current={i === current ? 'step' : undefined}
        >
          <span className="n">{s.number}</span>
          <span className="l">{t(s.labelKey)}</span>
        </li>
      ))}
    </ol>
  );
}
