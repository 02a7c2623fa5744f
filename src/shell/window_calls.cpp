/*
 * Answers the page commands that need the GTK window or the web view: revealing a path in the file
 * manager, a native file or folder chooser, and the web view's edit-menu labels.
 * answer_window_call dispatches on the exact command name and fails any other name as not allowed.
 * Each handler replies through the CommandReply it is given, either at once, from a blocking
 * worker, or from a dialog's response handler.
 */
#include "shell/window_calls.h"

#include <gtk/gtk.h>

#include <map>

#include "platform/message_language.h"
#include "platform/opener.h"
#include "shell/chooser_location.h"
#include "shell/context_menu.h"
#include "shell/gobject_ptr.h"

namespace glimbra::shell {

namespace {

// Checks the argument on the calling thread, then runs the reveal on a blocking worker, which
// replies with the error text or with null.
void reveal(Runtime& runtime, const Json& args, CommandReply reply) {
  auto path = args.find("path");
  if (path == args.end() || !path->is_string()) return reply(CommandResult::failure("reveal needs a path"));
  runtime.spawn_blocking([path = path->get<std::string>(), reply = std::move(reply)] {
    auto error = platform::reveal_item(path);
    reply(error ? CommandResult::failure(*error) : CommandResult::success(nullptr));
  });
}

void choose(GtkWindow* parent, const Json& args, CommandReply reply) {
  // The directory flag picks folder selection over opening a file, and it also picks the default
  // title when no string title is given.
  const bool folder = args.value("directory", false);
  const std::string title = args.contains("title") && args["title"].is_string()
                                ? args["title"].get<std::string>()
                                : std::string(folder ? "Choose a folder" : "Choose a file");
  // GTK's own texts in the dialog speak the page's language when the user chose one (and GTK has it).
  const auto language = args.find("language");
  // A missing or non-string language passes an empty string.
  platform::use_message_language(language != args.end() && language->is_string() ? language->get<std::string>() : "");
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.c_str(), parent, folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr,
      nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  if (args.contains("defaultPath") && args["defaultPath"].is_string()) {
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), args["defaultPath"].get<std::string>().c_str());
  }
  // The dialog and the reply live until the user answers: the response handler takes both back.
  auto* pending = new CommandReply(std::move(reply));
  // The reply is moved to the heap and handed over as the handler's user data. The handler owns
  // that reply and the dialog's creation reference, so both are freed only once the user answers.
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* chooser, int response, CommandReply* answer) {
                     GObjectPtr<GtkNativeDialog> done(chooser);
                     std::unique_ptr<CommandReply> owned(answer);
                     Json chosen = nullptr;
                     // Any other response, such as cancel, still replies success with null, as
                     // does an accept without a filename.
                     if (response == GTK_RESPONSE_ACCEPT) {
                       CharsPtr file(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser)));
                       if (file) chosen = std::string(file.get());
                     }
                     (*owned)(CommandResult::success(chosen));
                   }),
                   pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  follow_typed_location(parent);
}

// Takes the text labels of {"labels": {entry: label}}; anything else in it is passed over.
void label_edit_menu(WebKitWebView* view, const Json& args, const CommandReply& reply) {
  const auto given = args.find("labels");
  if (given == args.end() || !given->is_object())
    return reply(CommandResult::failure("set_edit_menu_labels needs labels"));
  std::map<std::string, std::string> labels;
  for (const auto& [entry, label] : given->items()) {
    // Empty or non-string labels are left out of the map.
    if (label.is_string() && !label.get_ref<const std::string&>().empty())
      labels.emplace(entry, label.get<std::string>());
  }
  // Without a web view the labels are dropped, but the call still succeeds.
  if (view) set_edit_menu_labels(view, std::move(labels));
  reply(CommandResult::success(nullptr));
}

}  // namespace

void answer_window_call(Runtime& runtime, GtkWindow* parent, WebKitWebView* view, const std::string& name,
                        const Json& args, CommandReply reply) {
  // Names must match in full, plugin prefix included.
  if (name == "plugin:opener|reveal_item_in_dir") return reveal(runtime, args, std::move(reply));
  if (name == "plugin:dialog|open") return choose(parent, args, std::move(reply));
  if (name == "plugin:window|set_edit_menu_labels") return label_edit_menu(view, args, reply);
  reply(CommandResult::failure("Command " + name + " not allowed"));
}

}  // namespace glimbra::shell
