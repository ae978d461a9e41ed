import { useCallback, useEffect, useMemo, useRef, useState } from 'react';

import { onboardingKeys, tourSteps } from './keys';
import { readSeen, writeSettings } from './settingsStore';

export interface OnboardingController {
  // true once the welcome setting has been read and is not "true"
  shouldShowWelcome: boolean;
  startTour: () => Promise<boolean>;
  skipOnboarding: () => Promise<boolean>;
  tourActive: boolean;
  // 0-based
  currentStep: number;
  nextStep: () => void;
  prevStep: () => void;
  endTour: () => Promise<boolean>;
  replayTour: () => void;
  // resolves true once all keys were cleared; false leaves everything as it was
  resetOnboarding: () => Promise<boolean>;
}

const LAST_STEP = tourSteps.length - 1;

// A failed write leaves the screen as it was so the person can try again; when the same
// overlay's write fails this many times in a row, the overlay closes for this run anyway
// (a store that keeps failing must not lock the window behind it).
export const RELEASE_AFTER_FAILURES = 2;

const allKeys = Object.values(onboardingKeys);

// The onboarding state of the window: create it once, in the shell.
export function useOnboardingController(): OnboardingController {
  // null while the welcome setting is being read
  const [welcomeSeen, setWelcomeSeen] = useState<boolean | null>(null);
  const [tourActive, setTourActive] = useState(false);
  const [currentStep, setCurrentStep] = useState(0);
  // set once an action has decided the welcome, so a late first read cannot undo it
  const welcomeDecided = useRef(false);
  const welcomeFailures = useRef(0);
  const endFailures = useRef(0);

  useEffect(() => {
    let gone = false;
    readSeen(onboardingKeys.WELCOME_SEEN).then((seen) => {
      if (!gone && !welcomeDecided.current) setWelcomeSeen(seen);
    });
    return () => {
      gone = true;
    };
  }, []);

  const closeWelcome = useCallback(async (values: [string, string][]) => {
    const stored = await writeSettings(values);
    if (!stored && ++welcomeFailures.current < RELEASE_AFTER_FAILURES) return false;
    welcomeFailures.current = 0;
    welcomeDecided.current = true;
    setWelcomeSeen(true);
    return true;
  }, []);

  const startTour = useCallback(async () => {
    if (!(await closeWelcome([[onboardingKeys.WELCOME_SEEN, 'true']]))) return false;
    setCurrentStep(0);
    setTourActive(true);
    return true;
  }, [closeWelcome]);

  const skipOnboarding = useCallback(
    () =>
      closeWelcome([
        [onboardingKeys.WELCOME_SEEN, 'true'],
        [onboardingKeys.TOUR_COMPLETED, 'true'],
      ]),
    [closeWelcome],
  );

  const endTour = useCallback(async () => {
    const stored = await writeSettings([[onboardingKeys.TOUR_COMPLETED, 'true']]);
    if (!stored && ++endFailures.current < RELEASE_AFTER_FAILURES) return false;
    endFailures.current = 0;
    setTourActive(false);
    setCurrentStep(0);
    return true;
  }, []);

  const nextStep = useCallback(() => {
    if (currentStep >= LAST_STEP) void endTour();
    else setCurrentStep(currentStep + 1);
  }, [currentStep, endTour]);

  const prevStep = useCallback(() => {
    if (currentStep > 0) setCurrentStep(currentStep - 1);
  }, [currentStep]);

  const replayTour = useCallback(() => {
    setCurrentStep(0);
    setTourActive(true);
  }, []);

  const resetOnboarding = useCallback(async () => {
    if (!(await writeSettings(allKeys.map((key) => [key, ''] as const)))) return false;
    welcomeDecided.current = true;
    welcomeFailures.current = 0;
    endFailures.current = 0;
    setWelcomeSeen(false);
    setTourActive(false);
    setCurrentStep(0);
    return true;
  }, []);

  return useMemo(
    () => ({
      shouldShowWelcome: welcomeSeen === false,
      startTour,
      skipOnboarding,
      tourActive,
      currentStep,
      nextStep,
      prevStep,
      endTour,
      replayTour,
      resetOnboarding,
    }),
    [welcomeSeen, startTour, skipOnboarding, tourActive, currentStep, nextStep, prevStep, endTour, replayTour, resetOnboarding],
  );
}
