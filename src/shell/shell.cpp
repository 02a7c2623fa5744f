// The webview application shell over GTK and WebKitGTK.
