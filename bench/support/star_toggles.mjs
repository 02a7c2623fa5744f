// Click on a card's star to the frame that shows the star changed, in a page of the capture grid driven by
// Playwright; the median of the toggles, in ms.
export async function starToggles(page, toggles, limitMs) {
  const times = [];
  for (let toggle = 0; toggle < toggles; toggle += 1) {
    const star = page.locator(".capture-card .capture-card-button[aria-pressed]").nth(toggle % 4);
    const box = await star.boundingBox();
    const before = await star.getAttribute("aria-pressed");
    await star.evaluate(
      (button, { before, limitMs }) => {
        window.__benchProbe = new Promise((done) => {
          let pressedAt = null;
          addEventListener("pointerdown", (event) => (pressedAt = event.timeStamp), { capture: true, once: true });
          const id = button.closest(".capture-card").dataset.captureId;
          const deadline = performance.now() + limitMs;
          const tick = () => {
            const now = performance.now();
            const current = document.querySelector(`.capture-card[data-capture-id="${CSS.escape(id)}"] [aria-pressed]`);
            if (pressedAt !== null && current && current.getAttribute("aria-pressed") !== before) {
              done(now - pressedAt);
              return;
            }
            if (now > deadline) return done(null);
            requestAnimationFrame(tick);
          };
          requestAnimationFrame(tick);
        });
      },
      { before, limitMs },
    );
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    const spent = await page.evaluate(() => window.__benchProbe);
    if (spent === null) throw new Error("the star never changed");
    times.push(spent);
  }
  return [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];
}
