// The frame the three overviews share: their header, the control row with the view mode on the right, and the
// body in the content workspace.
import type { ReactNode } from "react";
import { ViewModeSwitch, type ViewMode } from "../captures";
import { ContentWorkspace } from "../content";

export interface OverviewLayoutProps {
  header: ReactNode;
  /** On the left of the control row (the projects' filter chips). */
  leading?: ReactNode;
  /** Before the view mode switch (the projects' sort picker). */
  choices?: ReactNode;
  mode: ViewMode;
  onModeChange: (mode: ViewMode) => void;
  /** Keys the body, so a new state mounts afresh. */
  state: string;
  children: ReactNode;
}

export function OverviewLayout({ header, leading, choices, mode, onModeChange, state, children }: OverviewLayoutProps) {
  return (
    <>
      {header}
      <div className={leading ? "content-controls" : "content-controls is-end"}>
        {leading}
        <div className="content-choices">
          {choices}
          <ViewModeSwitch mode={mode} onChange={onModeChange} />
        </div>
      </div>
      <div className="content-divider" />
      <ContentWorkspace state={state}>{children}</ContentWorkspace>
    </>
  );
}
