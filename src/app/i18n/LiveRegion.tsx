// The live region element, placed once at the root of the page.
import { registerLiveRegion } from "./liveRegion";

export function LiveRegion() {
  return <div className="visually-hidden" role="status" aria-live="polite" ref={registerLiveRegion} />;
}
