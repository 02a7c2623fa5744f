// Where the capture came from: its source, the address the user may type over the recorded one, and the viewport.
import { ArrowSquareOutIcon } from "@phosphor-icons/react";
import { useId } from "react";
import { hasBackEnd, invoke } from "../bridge";
import { useI18n } from "../i18n";
import {
  effectiveSourceAddress,
  isOpenableAddress,
  shownEmbeddedViewport,
  sourceAddressOf,
  sourceTitleOf,
  storedViewportText,
  viewportPresets,
  viewportText,
  type Capture,
  type CaptureMetadata,
} from "../library";
import { trackEvent } from "../statistics";
import { useSettledChange } from "./useSettledChange";

export interface SourceFieldProps {
  capture: Capture;
  metadata: CaptureMetadata;
  update: (changes: Partial<CaptureMetadata>) => void;
}

const SEPARATOR = "\u2500\u2500\u2500\u2500\u2500\u2500";

function ignore(): void {}

function reportField(field: "viewport" | "source_url"): void {
  trackEvent({ name: "metadata_changed", props: { field } });
}

function reportSourceURL(): void {
  reportField("source_url");
}

export function SourceField({ capture, metadata, update }: SourceFieldProps) {
  const { t } = useI18n();
  const urlId = useId();
  const viewportId = useId();
  const recorded = sourceAddressOf(capture);
  const effective = effectiveSourceAddress(capture, metadata);
  const stored = metadata.viewport.trim();
  const presetTexts = viewportPresets.map(storedViewportText);
  const embedded = shownEmbeddedViewport(capture);
  const version = capture.embedded?.extensionVersion;
  const settleSourceURL = useSettledChange(capture.id, metadata.sourceURL, reportSourceURL);
  const note =
    stored === "" && embedded !== null
      ? version
        ? t("inspector.viewport.explanationVersion", { version })
        : t("inspector.viewport.explanationExtension")
      : t("inspector.viewport.explanation");

  return (
    <div className="source-field">
      <div className="inspector-row">
        <span className="inspector-label">{t("inspector.source")}</span>
        <span className="inspector-value">{sourceTitleOf(capture, metadata)}</span>
      </div>
      <label className="inspector-caption" htmlFor={urlId}>
        {t("inspector.sourceURL")}
      </label>
      <div className="inspector-field-row">
        <input
          id={urlId}
          className="inspector-field"
          type="text"
          value={metadata.sourceURL}
          placeholder={recorded ?? t("inspector.notRecorded")}
          spellCheck={false}
          autoComplete="off"
          onChange={(event) => update({ sourceURL: event.target.value })}
          onBlur={settleSourceURL}
        />
        {effective !== null && isOpenableAddress(effective) && (
          <button
            type="button"
            className="inspector-icon-button"
            title={t("inspector.openInBrowser")}
            aria-label={t("inspector.openInBrowser.label")}
            onClick={() => {
              if (hasBackEnd()) invoke("open_source_url", { url: effective }).catch(ignore);
            }}
          >
            <ArrowSquareOutIcon size={15} aria-hidden="true" />
          </button>
        )}
      </div>
      <label className="inspector-caption" htmlFor={viewportId}>
        {t("inspector.viewport")}
      </label>
      <select
        id={viewportId}
        className="inspector-select"
        value={stored}
        onChange={(event) => {
          reportField("viewport");
          update({ viewport: event.target.value });
        }}
      >
        <option value="">{embedded ?? t("inspector.notRecorded")}</option>
        <option disabled>{SEPARATOR}</option>
        {viewportPresets.map((preset, index) => (
          <option key={preset.key} value={presetTexts[index]}>
            {viewportText(t(preset.labelKey), preset.width, preset.height)}
          </option>
        ))}
        {stored !== "" && !presetTexts.includes(stored) && <option disabled>{SEPARATOR}</option>}
        {stored !== "" && !presetTexts.includes(stored) && <option value={stored}>{stored}</option>}
      </select>
      <p className="inspector-note">{note}</p>
    </div>
  );
}
