export { CoachMark, type CoachMarkProps } from './CoachMark';
export { GuidedTour, TourPopover, type GuidedTourProps } from './GuidedTour';
export { HintProvider, useHint, useHintRegistry, type HintRegistry } from './HintProvider';
export { hintKey, hintPriority, onboardingKeys, tourSteps, type OnboardingKey, type TourStep } from './keys';
export { useOnboardingController, type OnboardingController } from './OnboardingController';
export { placeTourPopover, type PopoverPlacement, type TourRect, type Viewport } from './placeTourPopover';
export { WelcomeDialog, type WelcomeDialogProps } from './WelcomeDialog';
