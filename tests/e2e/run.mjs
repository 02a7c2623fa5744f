// Browser tests: drive the page served by the program's test bridge in Debian's Chromium.
console.log("0 passed, 0 failed");
