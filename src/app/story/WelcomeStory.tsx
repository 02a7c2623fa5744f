// The first start's three-page story of what the program is for, before the folder set-up.
import {
  ArrowRightIcon,
  CameraIcon,
  CloudSlashIcon,
  DesktopTowerIcon,
  FolderSimpleIcon,
  HardDrivesIcon,
  ImageIcon,
  MagnifyingGlassIcon,
  SquaresFourIcon,
  type Icon,
} from "@phosphor-icons/react";
import { useEffect, useRef } from "react";
import { focusIfLost } from "../dialogs";
import { isEditableTarget } from "../frame";
import { useI18n } from "../i18n";
import { BrandLockup } from "../pieces";
import { useSession, userFolderNames, type UserFolder } from "../session";
import { StoryArtwork } from "./StoryArtwork";
import "./story.css";

/** A chip's text: a catalog key, or one of the user's folders by its name on this system. */
type ChipText = { key: string } | { folder: UserFolder };

interface StoryPage {
  chips: readonly [Icon, ChipText][];
  highlighted: boolean;
  title: string;
  message: string;
}

const PAGES: readonly StoryPage[] = [
  {
    chips: [
      [FolderSimpleIcon, { folder: "downloads" }],
      [DesktopTowerIcon, { folder: "desktop" }],
      [ImageIcon, { key: "onboarding.story.page1.unnamed" }],
    ],
    highlighted: false,
    title: "onboarding.story.page1.title",
    message: "onboarding.story.page1.message",
  },
  {
    chips: [
      [CameraIcon, { key: "onboarding.story.page2.capture" }],
      [SquaresFourIcon, { key: "onboarding.story.page2.organise" }],
      [MagnifyingGlassIcon, { key: "onboarding.story.page2.find" }],
    ],
    highlighted: true,
    title: "onboarding.story.page2.title",
    message: "onboarding.story.page2.message",
  },
  {
    chips: [
      [HardDrivesIcon, { key: "onboarding.story.page3.onPC" }],
      [CloudSlashIcon, { key: "onboarding.story.page3.noUploads" }],
      [FolderSimpleIcon, { key: "onboarding.story.page3.youPick" }],
    ],
    highlighted: true,
    title: "onboarding.story.page3.title",
    message: "onboarding.story.page3.message",
  },
];

export function WelcomeStory({ step }: { step: number }) {
  const { t } = useI18n();
  const { advanceStory, regressStory, skipStory, systemFolderNames } = useSession();
  const folders = userFolderNames(systemFolderNames);
  const textOf = (chip: ChipText) => ("key" in chip ? t(chip.key) : folders[chip.folder]);
  const continueRef = useRef<HTMLButtonElement>(null);
  const page = PAGES[Math.min(Math.max(step, 0), PAGES.length - 1)];
  const total = PAGES.length;

  useEffect(() => {
    continueRef.current?.focus();
  }, []);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      // Alt+Left goes back through the story like Left; other modified arrows are the system's.
      if (isEditableTarget(event.target) || event.ctrlKey || event.metaKey) return;
      if (event.key === "ArrowRight" && !event.altKey) {
        event.preventDefault();
        advanceStory();
      } else if (event.key === "ArrowLeft") {
        event.preventDefault();
        regressStory();
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [advanceStory, regressStory]);

  const first = step === 0;
  // Back is disabled on the first page: when it had the focus, Continue takes it.
  useEffect(() => {
    if (first) focusIfLost(continueRef.current);
  }, [first]);

  return (
    <section className="welcome-story" aria-label={t("onboarding.story.region", { step: step + 1, total })}>
      <header className="welcome-story__header">
        <BrandLockup wordmarkHeight={18} />
        <button type="button" className="text-button" onClick={skipStory}>
          {t("onboarding.story.skip")}
        </button>
      </header>
      <div className="welcome-story__stage">
        <StoryArtwork step={step} />
        <div key={step} className="welcome-story__copy">
          <ul className="story-chips">
            {page.chips.map(([ChipIcon, chip], index) => (
              <li key={index} className={page.highlighted ? "story-chip is-highlighted" : "story-chip"}>
                <ChipIcon size={14} weight={page.highlighted ? "fill" : "regular"} aria-hidden="true" />
                <span>{textOf(chip)}</span>
              </li>
            ))}
          </ul>
          <h1 className="welcome-story__title">{t(page.title)}</h1>
          <p className="welcome-story__message">
            {t(page.message, { downloads: folders.downloads, desktop: folders.desktop })}
          </p>
        </div>
      </div>
      <footer className="welcome-story__footer">
        <div className="story-dots" role="img" aria-label={t("onboarding.story.dots", { step: step + 1, total })}>
          {PAGES.map((_, index) => (
            <span key={index} className={index === step ? "story-dot is-current" : "story-dot"} />
          ))}
        </div>
        <div className="welcome-story__buttons">
          <button
            type="button"
            className="button"
            title={t("onboarding.story.backHelp")}
            disabled={first}
            aria-hidden={first ? "true" : undefined}
            tabIndex={first ? -1 : undefined}
            onClick={regressStory}
          >
            {t("onboarding.story.back")}
          </button>
          <button ref={continueRef} type="button" className="button is-primary" onClick={advanceStory}>
            <span>{t("onboarding.story.continue")}</span>
            <ArrowRightIcon size={14} weight="bold" aria-hidden="true" />
          </button>
        </div>
      </footer>
    </section>
  );
}
