// The product's lockup: the icon, the wordmark in the theme's wordmark colour, and "Pro" in the accent colour.
import type { CSSProperties } from "react";
import wordmarkUrl from "../assets/wordmark.svg?no-inline";

const WORDMARK_ASPECT = 843 / 233;

/** The program's icon on its 128-unit square: four corner brackets framing a card with two strokes across it. */
export function AppIcon({ size }: { size: number }) {
  return (
    <svg className="app-icon" width={size} height={size} viewBox="0 0 128 128" aria-hidden="true">
      <rect width="128" height="128" rx="22" fill="#242725" />
      <g fill="none" stroke="#159F91" strokeWidth="10" strokeLinecap="round" strokeLinejoin="round">
        <path d="M21 43V27a6 6 0 0 1 6-6h16" />
        <path d="M85 21h16a6 6 0 0 1 6 6v16" />
        <path d="M107 85v16a6 6 0 0 1-6 6H85" />
        <path d="M43 107H27a6 6 0 0 1-6-6V85" />
      </g>
      <rect x="39" y="38" width="50" height="54" rx="11" fill="#159F91" />
      <g stroke="#242725" strokeWidth="6" strokeLinecap="round">
        <path d="M50 58h28" />
        <path d="M50 72h18" />
      </g>
    </svg>
  );
}

export function BrandLockup({ wordmarkHeight = 18 }: { wordmarkHeight?: number }) {
  const h = wordmarkHeight;
  const wordmark: CSSProperties = {
    width: WORDMARK_ASPECT * h,
    height: h,
    maskImage: `url("${wordmarkUrl}")`,
    WebkitMaskImage: `url("${wordmarkUrl}")`,
  };
  return (
    <div className="brand-lockup" role="img" aria-label="Glimbra Pro" style={{ gap: 0.55 * h }}>
      <AppIcon size={1.45 * h} />
      <span className="brand-wordmark" style={wordmark} />
      <span className="brand-pro" style={{ fontSize: 0.8 * h, marginLeft: -0.25 * h }}>
        Pro
      </span>
    </div>
  );
}
