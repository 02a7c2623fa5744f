// A failure shown in place: a warning mark and the back end's sentence in the page's language.
import { WarningCircleIcon, type Icon } from "@phosphor-icons/react";
import { useI18n } from "../i18n";

export function AlertLine({ message, icon: AlertIcon = WarningCircleIcon }: { message: string; icon?: Icon }) {
  const { nativeText } = useI18n();
  return (
    <p className="alert-line" role="alert">
      <AlertIcon size={14} weight={AlertIcon === WarningCircleIcon ? "regular" : "fill"} aria-hidden="true" />
      <span>{nativeText(message)}</span>
    </p>
  );
}
