// The questions of the Article 50 Check and the fixed rules that turn the answers into an
// obligation level and a short assessment. Everything here is pure.

import type { Translate } from '../i18n/translate';

export type QuestionId = 'contentType' | 'audienceLocation' | 'aiTools' | 'professionalContext' | 'publishingVolume';

export interface CheckQuestion {
  id: QuestionId;
  type: 'single' | 'multi';
  options: readonly { value: string; sublabel?: true }[];
}

export const checkQuestions: readonly CheckQuestion[] = [
  {
    id: 'contentType',
    type: 'multi',
    options: [{ value: 'photography' }, { value: 'video' }, { value: 'audio' }, { value: 'mixed' }, { value: 'other' }],
  },
  {
    id: 'audienceLocation',
    type: 'single',
    options: [{ value: 'eu' }, { value: 'global' }, { value: 'outside' }, { value: 'unsure' }],
  },
  {
    id: 'aiTools',
    type: 'multi',
    options: [
      { value: 'generative', sublabel: true },
      { value: 'voice', sublabel: true },
      { value: 'video', sublabel: true },
      { value: 'editing', sublabel: true },
      { value: 'none' },
    ],
  },
  {
    id: 'professionalContext',
    type: 'single',
    options: [{ value: 'working' }, { value: 'hobbyist' }, { value: 'brand' }, { value: 'newsroom' }, { value: 'other' }],
  },
  {
    id: 'publishingVolume',
    type: 'single',
    options: [{ value: 'under10' }, { value: '10-50' }, { value: '50-200' }, { value: '200plus' }],
  },
];

export const questionKey = (id: QuestionId) => `calculator.q.${id}.text`;
export const optionKey = (id: QuestionId, value: string, part: 'label' | 'sublabel') =>
  `calculator.q.${id}.opt.${value}.${part}`;

// Keyed by question id, in the order the questions were first touched: a single question holds
// the chosen value, a multi question the chosen values in the order they were picked.
export type Answers = Partial<Record<QuestionId, string | string[]>>;

export type ObligationLevel = 'full' | 'partial' | 'preventive' | 'none';

export interface Assessment {
  obligationLevel: ObligationLevel;
  paragraphs: string[];
}

const NONE = 'none';

function list(value: string | string[] | undefined): string[] {
  return Array.isArray(value) ? value : [];
}

// The answers after pressing `value` on question `id`.
export function choose(answers: Answers, question: CheckQuestion, value: string): Answers {
  if (question.type === 'single') return { ...answers, [question.id]: value };
  let next: string[];
  if (value === NONE) {
    next = [NONE];
  } else {
    const rest = list(answers[question.id]).filter((v) => v !== NONE);
    next = rest.includes(value) ? rest.filter((v) => v !== value) : [...rest, value];
  }
  return { ...answers, [question.id]: next };
}

export function isChosen(answers: Answers, id: QuestionId, value: string): boolean {
  const answer = answers[id];
  return Array.isArray(answer) ? answer.includes(value) : answer === value;
}

export function isAnswered(answers: Answers, id: QuestionId): boolean {
  const answer = answers[id];
  return Array.isArray(answer) ? answer.length > 0 : typeof answer === 'string' && answer !== '';
}

export function answeredCount(answers: Answers): number {
  return checkQuestions.filter((q) => isAnswered(answers, q.id)).length;
}

export function isCheckComplete(answers: Answers): boolean {
  return checkQuestions.every((q) => isAnswered(answers, q.id));
}

// The level and the paragraphs for complete answers, in the language of `t`.
export function buildAssessment(answers: Answers, t: Translate): Assessment {
  const tools = list(answers.aiTools);
  const audience = answers.audienceLocation;
  const noAi = tools.length === 1 && tools[0] === NONE;

  let obligationLevel: ObligationLevel;
  let first: string;
  if (audience === 'unsure') {
    obligationLevel = noAi ? 'preventive' : 'partial';
    first = 'assessment.p1Unsure';
  } else if (audience === 'outside') {
    obligationLevel = noAi ? 'none' : 'partial';
    first = noAi ? 'assessment.p1None' : 'assessment.p1Partial';
  } else {
    obligationLevel = noAi ? 'preventive' : 'full';
    first = noAi ? 'assessment.p1Preventive' : 'assessment.p1Full';
  }

  const paragraphs = [t(first)];
  switch (obligationLevel) {
    case 'full': {
      const items = fullItems(tools, answers.professionalContext).map((key, i) => `${i + 1}. ${t(key)}`);
      if (items.length > 0) paragraphs.push(`${t('assessment.itemsIntro')} ${items.join('; ')}.`);
      const volume = answers.publishingVolume;
      if (volume === '200plus' || volume === '50-200') {
        paragraphs.push(t('assessment.p3HighVolume', { volume: volume === '200plus' ? '200+' : '50–200' }));
      } else {
        paragraphs.push(t('assessment.p3Default'));
      }
      paragraphs.push(t('assessment.p4Full'));
      break;
    }
    case 'partial':
      paragraphs.push(t('assessment.p3PartialA'), t('assessment.p3PartialB'), t('assessment.p4Other'));
      break;
    case 'preventive':
      paragraphs.push(t('assessment.p3PreventiveA'), t('assessment.p3PreventiveB'), t('assessment.p4Other'));
      break;
    case 'none':
      paragraphs.push(t('assessment.p3NoneA'), t('assessment.p3NoneB'), t('assessment.p4Other'));
      break;
  }
  return { obligationLevel, paragraphs };
}

function fullItems(tools: string[], context: string | string[] | undefined): string[] {
  const has = (v: string) => tools.includes(v);
  const items: string[] = [];
  if (has('generative') || has('voice') || has('video') || has('editing')) items.push('assessment.itemLabelling');
  if (has('voice')) items.push('assessment.itemVoice');
  if (has('video')) items.push('assessment.itemVideo');
  if (has('editing') && !has('generative') && !has('voice') && !has('video')) items.push('assessment.itemEditing');
  if (context === 'newsroom') items.push('assessment.itemNewsroom');
  if (context === 'brand') items.push('assessment.itemBrand');
  return items;
}

// What `save_assessment` stores: the answers with the level added last, and the paragraphs
// with an empty line between them.
export function answersJson(answers: Answers, level: ObligationLevel): string {
  return JSON.stringify({ ...answers, obligationLevel: level });
}

export function assessmentText(assessment: Assessment): string {
  return assessment.paragraphs.join('\n\n');
}
