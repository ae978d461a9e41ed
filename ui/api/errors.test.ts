import { describe, expect, it } from 'vitest';

import { translateWith, type Dictionary, type Translate } from '../i18n/translate';
import { errorText } from './errors';

// The English texts of the error keys, word for word.
const en: Dictionary = {
  error: {
    noFfmpeg:
      'Audio and video support isn\'t installed yet. Use “Set up the AI check” on the start screen or in Settings.',
    noModel: 'The AI check isn\'t set up on this device yet. Use “Set up the AI check” on the start screen or in Settings.',
    io: 'A file could not be read or written. ({detail})',
    databaseRecords: 'Your records on this device reported a problem. ({detail})',
    fileNotFound: 'File not found: {detail}',
    invalidFileType: 'This file type isn\'t supported: {detail}',
    chainBrokenRecords: 'Your records failed their integrity check (entry {detail}). They may have been altered.',
    analysisFailed: 'The analysis could not be completed. ({detail})',
    network: 'The network could not be reached. ({detail})',
    internal: 'An internal error occurred. ({detail})',
  },
};
const t: Translate = (key, values) => translateWith({ en }, 'en', key, values);

const noFfmpeg = (en.error as Dictionary).noFfmpeg;
const noModel = (en.error as Dictionary).noModel;

describe('errorText', () => {
  it.each([
    ['io error: disk full', 'A file could not be read or written. (disk full)'],
    ['database error: locked', 'Your records on this device reported a problem. (locked)'],
    ['file not found: /tmp/a b.png', 'File not found: /tmp/a b.png'],
    ['invalid file type: .xyz', "This file type isn't supported: .xyz"],
    ['hash chain broken at entry 42', 'Your records failed their integrity check (entry 42). They may have been altered.'],
    ['analysis failed: decoder crashed', 'The analysis could not be completed. (decoder crashed)'],
    ['network error: Too many requests.', 'The network could not be reached. (Too many requests.)'],
    ['internal error: step not yet reached: stamp', 'An internal error occurred. (step not yet reached: stamp)'],
  ])('maps the prefix of %j', (message, text) => {
    expect(errorText(message, t)).toBe(text);
  });

  it.each([
    // Any case, any white space after the prefix, the detail trimmed and kept as written.
    ['IO ERROR:   word ', 'A file could not be read or written. (word)'],
    ['File Not Found:\t/Tmp/X.PNG\n', 'File not found: /Tmp/X.PNG'],
    ['Hash Chain Broken At Entry\u00a07', 'Your records failed their integrity check (entry 7). They may have been altered.'],
    ['network error:', 'The network could not be reached. ()'],
    ['internal error:    ', 'An internal error occurred. ()'],
    // The first prefix that matches wins; a prefix that is only inside the text does not count.
    ['internal error: io error: x', 'An internal error occurred. (io error: x)'],
    ['stamping failed: io error: x', 'stamping failed: io error: x'],
    [' io error: x', ' io error: x'],
  ])('matches %j regardless of case and blanks', (message, text) => {
    expect(errorText(message, t)).toBe(text);
  });

  it.each([
    ['analysis failed: ffmpeg not installed', noFfmpeg],
    ['internal error: FFprobe Not Found in PATH', noFfmpeg],
    ['ffmpeg not found', noFfmpeg],
    ['model not found: /data/models/image.onnx', noModel],
    ['analysis failed: Model Not Found: audio', noModel],
    // The tool check comes before the model check.
    ['model not found, ffmpeg not found', noFfmpeg],
  ])('gives the set-up text for %j before any prefix', (message, text) => {
    expect(errorText(message, t)).toBe(text);
  });

  it.each([
    ['an unknown text as it is', 'no cryptographic identity found', 'no cryptographic identity found'],
    ['nothing as ""', null, ''],
    ['undefined as ""', undefined, ''],
    ['a number as its text', 404, '404'],
    ['an Error object by its message', new Error('file not found: /x'), 'File not found: /x'],
    ['an object by its text message', { message: 'io error: gone' }, 'A file could not be read or written. (gone)'],
    ['an object whose message is no text by its text form', { message: 3 }, '[object Object]'],
  ])('shows %s', (_, failure, text) => {
    expect(errorText(failure, t)).toBe(text);
  });
});
