import { LicencesScreen } from '../licences/LicencesScreen';

// The licences screen as the help page `licences`: the Help Centre's breadcrumb stands in for
// the screen's own Back button.
export function HelpLicences(props: { onBack: () => void }) {
  return <LicencesScreen inHelp onBack={props.onBack} />;
}
