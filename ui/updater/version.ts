// Version texts of the update manifest and of the running app.

// The numbers of a version text: one leading "v" removed, split at ".", each part read from
// its leading digits (null when it has none).
function versionParts(text: string): (number | null)[] {
  const bare = text.startsWith('v') ? text.slice(1) : text;
  return bare.split('.').map((part) => {
    const digits = /^\d+/.exec(part);
    return digits ? parseInt(digits[0], 10) : null;
  });
}

// Whether `candidate` is a later version than `current`. Missing positions count as 0; a
// position where either side has no number decides nothing; equal versions are not newer.
export function isNewerVersion(candidate: string, current: string): boolean {
  const a = versionParts(candidate);
  const b = versionParts(current);
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    const x = i < a.length ? a[i] : 0;
    const y = i < b.length ? b[i] : 0;
    if (x === null || y === null || x === y) continue;
    return x > y;
  }
  return false;
}

// The version as shown to the person: with exactly one leading "v".
export function displayVersion(version: string): string {
  return /^[vV]/.test(version) ? `v${version.slice(1)}` : `v${version}`;
}

// Whether a text is an https: address with a host; only such addresses go to the opener.
export function isHttpsUrl(url: unknown): url is string {
  if (typeof url !== 'string') return false;
  try {
    const parsed = new URL(url);
    return parsed.protocol === 'https:' && parsed.hostname !== '';
  } catch {
    return false;
  }
}
