import { getAppSetting, setAppSetting } from '../api/commands';

// Whether a "seen" setting holds "true"; a failed read counts as not seen.
export async function readSeen(key: string): Promise<boolean> {
  try {
    return (await getAppSetting(key)) === 'true';
  } catch (e) {
    console.error(`reading ${key} failed:`, e);
    return false;
  }
}

// Writes all values at once; true only when every write succeeded.
export async function writeSettings(values: readonly (readonly [string, string])[]): Promise<boolean> {
  const results = await Promise.allSettled(values.map(async ([key, value]) => setAppSetting(key, value)));
  const failed = results.find((r): r is PromiseRejectedResult => r.status === 'rejected');
  if (failed) {
    console.error('storing onboarding settings failed:', failed.reason);
    return false;
  }
  return true;
}
