// The statistics consent as the user sees it: the notice, the usage question and the Settings switches.
import "./privacy.css";
export { PrivacyNoticeHint } from "./PrivacyNoticeHint";
export { PrivacyNoticeLine } from "./PrivacyNoticeLine";
export { StatisticsPrompt } from "./StatisticsPrompt";
