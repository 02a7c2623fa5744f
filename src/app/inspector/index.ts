// The inspector column and its parts.
import "./inspector.css";
export { InspectorPanel } from "./InspectorPanel";
export { CaptureDetails, captureLocation, type CaptureDetailsProps } from "./CaptureDetails";
export { CollectionMembership } from "./CollectionMembership";
export { CopyableText, FavoriteToggle, ProjectMenuButton, type CopyableTextProps } from "./pieces";
export { SelectionSummary } from "./SelectionSummary";
export { SourceField, type SourceFieldProps } from "./SourceField";
export { TagEditor, type TagEditorProps } from "./TagEditor";
