// The introductions shown before the first project, collection or Screenshots folder exists.
import {
  ArrowsClockwiseIcon,
  ArrowsLeftRightIcon,
  BookmarkSimpleIcon,
  DesktopTowerIcon,
  FolderPlusIcon,
  FolderSimpleIcon,
  HandGrabbingIcon,
  IntersectIcon,
  MagnifyingGlassIcon,
  PlusIcon,
  SquaresFourIcon,
  type Icon,
} from "@phosphor-icons/react";
import { useI18n } from "../i18n";
import { useDialogActions } from "../dialogs";
import { useLibraryActions } from "../library";

export type IntroArtwork = "project" | "collection" | "screenshots";

const ARTWORK_ICONS: Readonly<Record<IntroArtwork, Icon>> = {
  project: FolderSimpleIcon,
  collection: BookmarkSimpleIcon,
  screenshots: DesktopTowerIcon,
};

export interface IntroCard {
  icon: Icon;
  title: string;
  text: string;
}

export interface OverviewIntroProps {
  artwork: IntroArtwork;
  eyebrow?: string;
  title: string;
  message: string;
  cards: readonly IntroCard[];
  actionIcon?: Icon;
  actionTitle: string;
  actionHelp?: string;
  isActionDisabled?: boolean;
  onAction: () => void;
}

/** Four small drawn captures: a page, a chat, a chart and a photo. */
function SampleMosaic() {
  return (
    <div className="intro-mosaic" aria-hidden="true">
      {["page", "chat", "chart", "photo"].map((sample) => (
        <span key={sample} className={`intro-sample intro-sample-${sample}`}>
          <i />
          <i />
          <i />
        </span>
      ))}
    </div>
  );
}

function Artwork({ kind }: { kind: IntroArtwork }) {
  const BadgeIcon = ARTWORK_ICONS[kind];
  return (
    <div className={`intro-artwork intro-artwork-${kind}`} aria-hidden="true">
      {kind === "project" ? (
        <span className="intro-folder">
          <span className="intro-folder-tab" />
          <span className="intro-folder-body" />
        </span>
      ) : (
        <span className="intro-plate" />
      )}
      <span className="intro-front">
        <SampleMosaic />
      </span>
      <span className="intro-badge">
        <BadgeIcon size={22} weight="fill" />
      </span>
    </div>
  );
}

export function OverviewIntro({
  artwork,
  eyebrow,
  title,
  message,
  cards,
  actionIcon: ActionIcon = PlusIcon,
  actionTitle,
  actionHelp,
  isActionDisabled = false,
  onAction,
}: OverviewIntroProps) {
  return (
    <div className="overview-intro">
      <Artwork kind={artwork} />
      <div className="intro-text">
        {eyebrow && (
          <p className="intro-eyebrow" aria-hidden="true">
            {eyebrow}
          </p>
        )}
        <h1 className="intro-title">{title}</h1>
        <p className="intro-message">{message}</p>
      </div>
      <div className="intro-cards">
        {cards.map(({ icon: CardIcon, title: cardTitle, text }) => (
          <div key={cardTitle} className="intro-card">
            <CardIcon size={28} weight="duotone" aria-hidden="true" />
            <h2 className="intro-card-title">{cardTitle}</h2>
            <p className="intro-card-text">{text}</p>
          </div>
        ))}
      </div>
      <button
        type="button"
        className="dialog-button is-primary intro-action"
        title={actionHelp}
        disabled={isActionDisabled}
        onClick={onAction}
      >
        <ActionIcon size={14} weight="bold" aria-hidden="true" />
        <span>{actionTitle}</span>
      </button>
    </div>
  );
}

/** The cards as [icon, title key, text key]. */
function useIntroCards(entries: readonly [Icon, string, string][]): IntroCard[] {
  const { t } = useI18n();
  return entries.map(([icon, title, text]) => ({ icon, title: t(title), text: t(text) }));
}

export function ProjectsIntro() {
  const { t } = useI18n();
  const { beginNewProject } = useDialogActions();
  const cards = useIntroCards([
    [FolderPlusIcon, "content.intro.projects.createTitle", "content.intro.projects.createText"],
    [ArrowsClockwiseIcon, "content.intro.projects.syncTitle", "content.intro.projects.syncText"],
    [ArrowsLeftRightIcon, "content.intro.projects.moveTitle", "content.intro.projects.moveText"],
  ]);
  return (
    <OverviewIntro
      artwork="project"
      title={t("content.intro.projects.title")}
      message={t("content.intro.projects.message")}
      cards={cards}
      actionTitle={t("content.intro.projects.action")}
      onAction={() => beginNewProject()}
    />
  );
}

export function CollectionsIntro() {
  const { t } = useI18n();
  const { beginNewCollection } = useDialogActions();
  const cards = useIntroCards([
    [BookmarkSimpleIcon, "content.intro.collections.collectTitle", "content.intro.collections.collectText"],
    [IntersectIcon, "content.intro.collections.mixTitle", "content.intro.collections.mixText"],
    [HandGrabbingIcon, "content.intro.collections.organiseTitle", "content.intro.collections.organiseText"],
  ]);
  return (
    <OverviewIntro
      artwork="collection"
      title={t("content.intro.collections.title")}
      message={t("content.intro.collections.message")}
      cards={cards}
      actionTitle={t("content.intro.collections.action")}
      onAction={() => beginNewCollection([])}
    />
  );
}

export function ScreenshotsIntro() {
  const { t } = useI18n();
  const { connectScreenshots } = useLibraryActions();
  const cards = useIntroCards([
    [MagnifyingGlassIcon, "content.intro.screenshots.foundTitle", "content.intro.screenshots.foundText"],
    [SquaresFourIcon, "content.intro.screenshots.organisedTitle", "content.intro.screenshots.organisedText"],
    [ArrowsLeftRightIcon, "content.intro.screenshots.moveTitle", "content.intro.screenshots.moveText"],
  ]);
  return (
    <OverviewIntro
      artwork="screenshots"
      eyebrow={t("content.intro.screenshots.eyebrow")}
      title={t("content.intro.screenshots.title")}
      message={t("content.intro.screenshots.message")}
      cards={cards}
      actionIcon={DesktopTowerIcon}
      actionTitle={t("content.intro.screenshots.action")}
      onAction={() => void connectScreenshots()}
    />
  );
}
