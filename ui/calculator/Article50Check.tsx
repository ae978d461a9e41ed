import { useRef, useState, type ReactNode } from 'react';

import { saveAssessment, type AuditEntry } from '../api/commands';
import { errorText } from '../api/errors';
import { useLatest } from '../api/latest';
import { useTranslation } from '../i18n/TranslationProvider';
import {
  answeredCount,
  answersJson,
  assessmentText,
  buildAssessment,
  checkQuestions,
  choose,
  isAnswered,
  isCheckComplete,
  isChosen,
  optionKey,
  questionKey,
  type Answers,
  type Assessment,
  type CheckQuestion,
} from './assessment';
import { LineIcon } from '../icons';
import './calculator.css';

export interface Article50CheckProps {
  // the new log entry of a saved assessment
  onSaved: (entry: AuditEntry) => void;
}

// The result with the answers it was built from.
interface Built {
  assessment: Assessment;
  answers: Answers;
}

export function Article50Check({ onSaved }: Article50CheckProps) {
  const { translate: t } = useTranslation();
  const [answers, setAnswers] = useState<Answers>({});
  const [built, setBuilt] = useState<Built | null>(null);
  const [saving, setSaving] = useState(false);
  const [failure, setFailure] = useState<{ for: Built; text: string } | null>(null);
  const savingNow = useRef(false);
  // cancelled when the view goes away, so a late reply does nothing
  const mounted = useLatest();

  const generate = () => {
    if (!isCheckComplete(answers)) return;
    setFailure(null);
    setBuilt({ assessment: buildAssessment(answers, t), answers: { ...answers } });
  };

  const startOver = () => {
    setFailure(null);
    setBuilt(null);
  };

  const save = async () => {
    if (!built || savingNow.current) return;
    const token = mounted.begin();
    savingNow.current = true;
    setSaving(true);
    setFailure(null);
    try {
      const entry = await saveAssessment(
        answersJson(built.answers, built.assessment.obligationLevel),
        assessmentText(built.assessment),
      );
      if (mounted.isLatest(token)) onSaved(entry);
    } catch (e) {
      console.error('Failed to save assessment:', e);
      if (mounted.isLatest(token)) setFailure({ for: built, text: errorText(e, t) });
    } finally {
      savingNow.current = false;
      if (mounted.isLatest(token)) setSaving(false);
    }
  };

  return (
    <section className="calc4">
      <header className="hd4">
        <h1 className="title4">{t('calculator.title')}</h1>
        <p className="calc4-sub">{t('calculator.subtitle')}</p>
      </header>
      <div className="calc4-scroll">
        {built === null ? (
          <CheckForm answers={answers} onChange={setAnswers} onGenerate={generate} />
        ) : (
          <CheckResult
            assessment={built.assessment}
            saving={saving}
            failure={failure?.for === built ? failure.text : ''}
            onSave={save}
            onStartOver={startOver}
          />
        )}
      </div>
    </section>
  );
}

function CheckForm(props: { answers: Answers; onChange: (next: Answers) => void; onGenerate: () => void }) {
  const { translate: t } = useTranslation();
  const { answers } = props;
  const total = checkQuestions.length;
  const answered = answeredCount(answers);
  const complete = isCheckComplete(answers);
  return (
    <div className="calc4-form">
      <div className="calc4-prog">
        <div className="calc4-prog-row">
          <span>{t('calculator.progress', { answered, total })}</span>
          {complete && <span className="calc4-ready">{t('calculator.readyLabel')}</span>}
        </div>
        <div className="calc4-bar" role="progressbar" aria-valuemin={0} aria-valuemax={total} aria-valuenow={answered}>
          <i style={{ width: `${(answered / total) * 100}%` }} />
        </div>
      </div>
      {checkQuestions.map((q, i) => (
        <QuestionCard
          key={q.id}
          number={i + 1}
          question={q}
          answers={answers}
          onPick={(value) => props.onChange(choose(answers, q, value))}
        />
      ))}
      <div className="calc4-actions">
        <button type="button" className="btn4 btn-primary" disabled={!complete} onClick={props.onGenerate}>
          {t('calculator.generateButton')}
        </button>
      </div>
    </div>
  );
}

function QuestionCard(props: {
  number: number;
  question: CheckQuestion;
  answers: Answers;
  onPick: (value: string) => void;
}) {
  const { translate: t } = useTranslation();
  const { question: q, answers } = props;
  const textId = `calc4-q-${q.id}`;
  return (
    <div
      className={isAnswered(answers, q.id) ? 'q4 answered' : 'q4'}
      role="group"
      aria-labelledby={textId}
      data-question={q.id}
    >
      <div className="q4-head">
        <span className="q4-num">{String(props.number).padStart(2, '0')}</span>
        <span className="q4-kind">{t(q.type === 'multi' ? 'calculator.pickAny' : 'calculator.pickOne')}</span>
      </div>
      <h3 className="q4-text" id={textId}>
        {t(questionKey(q.id))}
      </h3>
      <div className="q4-opts">
        {q.options.map((o) => {
          const on = isChosen(answers, q.id, o.value);
          const sub = o.sublabel ? t(optionKey(q.id, o.value, 'sublabel')) : '';
          return (
            <button
              key={o.value}
              type="button"
              className={on ? 'o4 on' : 'o4'}
              aria-pressed={on}
              data-value={o.value}
              onClick={() => props.onPick(o.value)}
            >
              <span className="o4-label">{t(optionKey(q.id, o.value, 'label'))}</span>
              {sub !== '' && <span className="o4-sub">{sub}</span>}
            </button>
          );
        })}
      </div>
    </div>
  );
}

function CheckResult(props: {
  assessment: Assessment;
  saving: boolean;
  failure: string;
  onSave: () => void;
  onStartOver: () => void;
}) {
  const { translate: t } = useTranslation();
  const level = props.assessment.obligationLevel;
  return (
    <div className="result4 cap4">
      <span className={`calc4-badge ${level}`}>{t(`calculator.level.${level}`)}</span>
      {props.assessment.paragraphs
        .filter((p) => p !== '')
        .map((p, i) => (
          <p key={i} className="calc4-para">
            {p}
          </p>
        ))}
      <div className="calc4-actions">
        <button type="button" className="btn4 btn-primary" disabled={props.saving} onClick={props.onSave}>
          <SaveIcon />
          {t(props.saving ? 'calculator.savingButton' : 'calculator.saveButton')}
        </button>
        <button type="button" className="btn4 calc4-sec" onClick={props.onStartOver}>
          <StartOverIcon />
          {t('calculator.startOver')}
        </button>
        {props.failure !== '' && (
          <p className="calc4-err" role="alert">
            {props.failure}
          </p>
        )}
      </div>
    </div>
  );
}

function Icon(props: { children: ReactNode }) {
  return (
    <LineIcon className="calc4-ico" strokeWidth={1.5}>
      {props.children}
    </LineIcon>
  );
}

function SaveIcon() {
  return (
    <Icon>
      <path d="M5 3h11l3 3v13a2 2 0 0 1-2 2H7a2 2 0 0 1-2-2z" />
      <path d="M8 3v5h7V3M8 21v-7h8v7" />
    </Icon>
  );
}

function StartOverIcon() {
  return (
    <Icon>
      <path d="M3 12a9 9 0 1 0 3-6.7" />
      <path d="M3 3v5h5" />
    </Icon>
  );
}
