// Lets a location typed in GTK's in-process folder chooser be chosen with Return or the accept button.
#pragma once

#include <gtk/gtk.h>

namespace glimbra::shell {

// After a folder chooser modal to `parent` was shown: when GTK shows it in this process (no desktop portal), keeps
// its accept button in step with the location the user types. A chooser from the portal runs in another process
// and is left as it is.
void follow_typed_location(GtkWindow* parent);

}  // namespace glimbra::shell
