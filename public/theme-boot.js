// Sets the saved theme on the root element before the first paint, so the page never flashes the wrong one.
(function () {
  var preference = "dark";
  try {
    var stored = window.localStorage.getItem("appearancePreference");
    if (stored === "light" || stored === "system" || stored === "dark") preference = stored;
  } catch (e) {
    preference = "dark";
  }
  var theme = preference;
  if (preference === "system") {
    var prefersLight = false;
    try {
      prefersLight = window.matchMedia("(prefers-color-scheme: light)").matches;
    } catch (e) {
      prefersLight = false;
    }
    theme = prefersLight ? "light" : "dark";
  }
  document.documentElement.setAttribute("data-theme", theme);
})();
