// Settings that remember what a person has already seen. Each holds "true" once done and ""
// after a reset.
export const onboardingKeys = {
  WELCOME_SEEN: 'onboarding.welcome_seen',
  TOUR_COMPLETED: 'onboarding.tour_completed',
  HINT_AUDIT_LOG: 'hint.audit_log_seen',
  HINT_CALCULATOR: 'hint.calculator_seen',
  HINT_FIRST_ANALYSIS: 'hint.first_analysis_seen',
} as const;

export type OnboardingKey = (typeof onboardingKeys)[keyof typeof onboardingKeys];

// Coach marks in the order they take turns: the first registered one shows.
export const hintPriority = ['audit_log', 'calculator', 'first_analysis'] as const;

export const hintKey = (name: string) => `hint.${name}_seen`;

export interface TourStep {
  // the `data-tour` value of the rail entry the step points at; null for a centred step
  target: string | null;
  titleKey: string;
  bodyKey: string;
  isFinal: boolean;
}

const targets: (string | null)[] = [null, 'hero', 'audit', 'calculator', 'settings', null];

export const tourSteps: readonly TourStep[] = targets.map((target, i) => ({
  target,
  titleKey: `onboarding.tour.step${i + 1}.title`,
  bodyKey: `onboarding.tour.step${i + 1}.body`,
  isFinal: i === targets.length - 1,
}));
