// The language of the texts that libraries translate through gettext, GTK's own dialogs among them.
#pragma once

#include <string>

namespace glimbra::platform {

// Runs on the main thread after GTK has set the locale and before any other thread starts (later calls do
// nothing): remembers the languages the environment asked for and makes later changes safe while other threads
// run (see the .cpp).
void prepare_message_language();

// Puts `language` (a tag such as "de" or "pt-BR") ahead of the environment's languages for texts made from now on;
// gettext falls back to the next language where a library has no translation. An empty tag, or one that is not a
// plain language tag, puts the environment's languages back. Main thread only.
void use_message_language(const std::string& language);

}  // namespace glimbra::platform
