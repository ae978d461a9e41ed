import { describe, expect, test } from 'vitest';

import { dictionaries } from '../i18n/dictionaries';
import { translateWith, type Values } from '../i18n/translate';
import {
  answeredCount,
  answersJson,
  assessmentText,
  buildAssessment,
  checkQuestions,
  choose,
  isCheckComplete,
  type Answers,
  type QuestionId,
} from './assessment';

// Shows the key (and any values) instead of the text, so the cases read as the rules do.
const keys = (key: string, values?: Values) => (values ? `${key}${JSON.stringify(values)}` : key);
const english = (key: string, values?: Values) => translateWith(dictionaries, 'en', key, values);

const answers = (
  aiTools: string[],
  audienceLocation: string,
  professionalContext = 'working',
  publishingVolume = 'under10',
): Answers => ({ contentType: ['photography'], audienceLocation, aiTools, professionalContext, publishingVolume });

const p = (name: string) => `assessment.${name}`;
const other = (first: string, a: string, b: string) => [p(first), p(a), p(b), p('p4Other')];

describe('buildAssessment', () => {
  test.each([
    ['no AI, outside', answers(['none'], 'outside'), 'none', other('p1None', 'p3NoneA', 'p3NoneB')],
    ['no AI, eu', answers(['none'], 'eu'), 'preventive', other('p1Preventive', 'p3PreventiveA', 'p3PreventiveB')],
    [
      'no AI, global, newsroom at high volume',
      answers(['none'], 'global', 'newsroom', '200plus'),
      'preventive',
      other('p1Preventive', 'p3PreventiveA', 'p3PreventiveB'),
    ],
    ['no AI, unsure', answers(['none'], 'unsure'), 'preventive', other('p1Unsure', 'p3PreventiveA', 'p3PreventiveB')],
    ['AI, outside', answers(['voice'], 'outside', 'brand', '200plus'), 'partial', other('p1Partial', 'p3PartialA', 'p3PartialB')],
    ['AI, unsure', answers(['video'], 'unsure'), 'partial', other('p1Unsure', 'p3PartialA', 'p3PartialB')],
    [
      'editing only, eu',
      answers(['editing'], 'eu'),
      'full',
      [
        p('p1Full'),
        `${p('itemsIntro')} 1. ${p('itemLabelling')}; 2. ${p('itemEditing')}.`,
        p('p3Default'),
        p('p4Full'),
      ],
    ],
    [
      'generative and voice, global, newsroom, 200+',
      answers(['generative', 'voice'], 'global', 'newsroom', '200plus'),
      'full',
      [
        p('p1Full'),
        `${p('itemsIntro')} 1. ${p('itemLabelling')}; 2. ${p('itemVoice')}; 3. ${p('itemNewsroom')}.`,
        `${p('p3HighVolume')}{"volume":"200+"}`,
        p('p4Full'),
      ],
    ],
    [
      'editing beside video, brand, 50-200',
      answers(['editing', 'video'], 'eu', 'brand', '50-200'),
      'full',
      [
        p('p1Full'),
        `${p('itemsIntro')} 1. ${p('itemLabelling')}; 2. ${p('itemVideo')}; 3. ${p('itemBrand')}.`,
        `${p('p3HighVolume')}{"volume":"50–200"}`,
        p('p4Full'),
      ],
    ],
    [
      'all four tools, hobbyist, 10-50',
      answers(['generative', 'voice', 'video', 'editing'], 'eu', 'hobbyist', '10-50'),
      'full',
      [
        p('p1Full'),
        `${p('itemsIntro')} 1. ${p('itemLabelling')}; 2. ${p('itemVoice')}; 3. ${p('itemVideo')}.`,
        p('p3Default'),
        p('p4Full'),
      ],
    ],
  ])('%s', (_, given, level, paragraphs) => {
    expect(buildAssessment(given, keys)).toEqual({ obligationLevel: level, paragraphs });
  });

  test('the content type does not change the result', () => {
    const a = answers(['generative'], 'eu');
    expect(buildAssessment({ ...a, contentType: ['audio', 'other'] }, keys)).toEqual(buildAssessment(a, keys));
  });

  test('English texts: the numbered items, the volume and the saved text', () => {
    const result = buildAssessment(answers(['editing'], 'eu', 'working', '200plus'), english);
    expect(result.paragraphs[1]).toBe(
      'What this means for you: 1. label realistic AI-made or AI-edited images, audio and video so that people ' +
        'notice the label at first sight; 2. label an image or recording when AI added, removed or replaced ' +
        'something in what it shows; standard editing needs no label.',
    );
    expect(result.paragraphs[2]).toMatch(/^With 200\+ pieces a month, a fixed routine helps:/);
    const text = assessmentText(result);
    expect(text.split('\n\n')).toEqual(result.paragraphs);
    expect(text).not.toMatch(/^\s|\s$|\n\n\n/);
  });
});

describe('answering', () => {
  const question = (id: QuestionId) => checkQuestions.find((q) => q.id === id)!;
  const press = (id: QuestionId, ...values: string[]) =>
    values.reduce<Answers>((a, v) => choose(a, question(id), v), {})[id];

  test.each([
    ['generative then none leaves only none', ['generative', 'none'], ['none']],
    ['voice after none replaces it', ['generative', 'none', 'voice'], ['voice']],
    ['none twice stays none', ['none', 'none'], ['none']],
    ['keeps the order of picking', ['video', 'generative', 'editing'], ['video', 'generative', 'editing']],
    ['pressing a chosen option removes it', ['generative', 'voice', 'generative'], ['voice']],
    ['the last option can be removed', ['voice', 'voice'], []],
  ])('multi: %s', (_, presses, expected) => {
    expect(press('aiTools', ...presses)).toEqual(expected);
  });

  test.each([
    ['a second option replaces the first', ['eu', 'global'], 'global'],
    ['the chosen option pressed again stays', ['eu', 'eu'], 'eu'],
  ])('single: %s', (_, presses, expected) => {
    expect(press('audienceLocation', ...presses)).toBe(expected);
  });

  test('an emptied multi answer no longer counts as answered', () => {
    let a: Answers = {};
    for (const [id, v] of [
      ['contentType', 'video'],
      ['audienceLocation', 'eu'],
      ['aiTools', 'none'],
      ['professionalContext', 'brand'],
      ['publishingVolume', 'under10'],
    ] as const) {
      a = choose(a, question(id), v);
    }
    expect([answeredCount(a), isCheckComplete(a)]).toEqual([5, true]);
    a = choose(a, question('contentType'), 'video');
    expect([answeredCount(a), isCheckComplete(a)]).toEqual([4, false]);
  });
});

describe('answersJson', () => {
  test('keys in the order first touched, the level last, multi answers as lists', () => {
    const order: [QuestionId, string][] = [
      ['publishingVolume', 'under10'],
      ['aiTools', 'generative'],
      ['audienceLocation', 'outside'],
      ['publishingVolume', '200plus'],
      ['aiTools', 'editing'],
      ['contentType', 'mixed'],
      ['professionalContext', 'newsroom'],
      ['aiTools', 'generative'],
    ];
    const a = order.reduce<Answers>((acc, [id, v]) => choose(acc, checkQuestions.find((q) => q.id === id)!, v), {});
    expect(answersJson(a, 'partial')).toBe(
      '{"publishingVolume":"200plus","aiTools":["editing"],"audienceLocation":"outside",' +
        '"contentType":["mixed"],"professionalContext":"newsroom","obligationLevel":"partial"}',
    );
  });
});
