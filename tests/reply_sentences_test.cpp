// The sentences the back end answers the page with, written to tests/golden/reply-sentences.json: the page's
// test reads the file and checks that every one of them is shown in each language. Each sentence comes from the
// code that says it (its constant, its builder, or a command that fails with it), with invented names and
// system errors in its variable parts, so a sentence reworded here is reworded there too.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "collections/collections_store.h"
#include "collections/memberships.h"
#include "fileops/capture_commands.h"
#include "fileops/drag_out.h"
#include "fileops/file_moves.h"
#include "fileops/file_op_error.h"
#include "fileops/move_journal.h"
#include "fileops/open_commands.h"
#include "fileops/project_commands.h"
#include "fileops/project_deletion.h"
#include "fileops/recycle.h"
#include "metadata/metadata_file.h"
#include "platform/os_error.h"
#include "platform/trash.h"
#include "program/app.h"
#include "program/library_commands.h"
#include "program/screenshots_commands.h"
#include "program/screenshots_source.h"
#include "rules/readiness.h"
#include "rules/rule_failures.h"
#include "rules/rules_commands.h"
#include "rules/rules_run.h"
#include "rules/rules_store.h"
#include "settings/folder_choice.h"
#include "settings/settings_file.h"
#include "stores/store_file.h"
#include "support/fake_app.h"
#include "support/generated_golden.h"
#include "support/program_folders.h"
#include "update/update_commands.h"

namespace glimbra {
namespace {

using fileops::FileOpError;
using testing::call_command;

// Gathers every sentence in the order it is first added, each only once, so the golden list keeps
// a stable order with no repeats. The FakeApp is built over the folders that ProgramFoldersTest
// prepares.
class ReplySentences : public testing::ProgramFoldersTest {
 protected:
  // The base fixture's folders must exist before setup_app runs. Any error that setup_app returns,
  // instead of nullopt, stops the test here.
  void SetUp() override {
    ProgramFoldersTest::SetUp();
    app_ = std::make_unique<testing::FakeApp>();
    ASSERT_EQ(setup_app(app_->program, *app_, false), std::nullopt);
  }
  // The app is released before the base fixture tears down its folders, so nothing the app still
  // holds outlives them.
  void TearDown() override {
    app_.reset();
    ProgramFoldersTest::TearDown();
  }

  // A linear search keeps only the first occurrence. A sentence that two builders both produce,
  // such as a reason that also appears inside a longer sentence, stays at its first position.
  void add(std::string sentence) {
    if (std::find(sentences_.begin(), sentences_.end(), sentence) == sentences_.end()) {
      sentences_.push_back(std::move(sentence));
    }
  }

  // The sentence a command fails with.
  void add_failure(const std::string& command, const Json& args) {
    const CommandResult result = call_command(*app_, command, args);
    // The command must fail. The dumped args show which call succeeded when it should not have.
    ASSERT_FALSE(result.ok) << command << " " << args.dump();
    // A reply mentioning "invalid args" comes from the argument check rather than from the
    // command's own sentence, so it fails the test instead of entering the list.
    ASSERT_EQ(result.error.find("invalid args"), std::string::npos) << result.error;
    add(result.error);
  }

  // Held by pointer so it can be built in SetUp after the folders exist, and destroyed in TearDown
  // before they go.
  std::unique_ptr<testing::FakeApp> app_;
  std::vector<std::string> sentences_;
};

// Builds a minimal enabled rule with the fixed id "r1" that matches screenshots. Only the name and
// the action vary, so each rules_commit failure comes from the part being tested.
Json rule(const std::string& name, const Json& action) {
  return {{"id", "r1"},       {"name", name},   {"isEnabled", true}, {"condition", {{"kind", "isScreenshot"}}},
          {"action", action}, {"createdAt", 1}, {"activeFrom", 1}};
}

TEST_F(ReplySentences, AreTheOnesThePageReads) {
  // Real system error codes fill the variable parts. ENOSPC stands for saves onto a full disk, and
  // EFBIG for the metadata save below.
  const std::error_code disk_full(ENOSPC, std::system_category());
  const std::error_code too_large(EFBIG, std::system_category());
  // This 256-character string serves as a tag name, a rule name and a tag action's tag.
  const std::string long_name(256, 'a');

  // Folders and sources.
  for (std::string_view text :
       {kFolderMissingText, kFolderNotAFolderText, kFolderUnreadableText, kFoldersOverlapText, kNoGlimbraFolderText,
        kLibraryNotOpenText, kScreenshotsNotConnectedText, kScreenshotsSyncSlowText}) {
    add(std::string(text));
  }
  add(reconnect_reason_text(platform::FolderStatus::overlapping));
  add_failure("project_create", {{"name", "Trips"}, {"icon", "folder"}, {"color", "teal"}});

  // Captures and their records.
  add(fileops::kCaptureMissingText);
  add(fileops::kProjectMissingText);
  // A count of 1 and a count of 12 give both the singular and the plural wording.
  add(fileops::captures_not_in_folder_line(1));
  add(fileops::captures_not_in_folder_line(12));
  add(fileops::kLibraryIndexingText);
  add(fileops::kCapturesMissingText);
  add(fileops::drag_online_only_text("a.png"));
  add(fileops::nothing_opened_text("a.png"));
  add(fileops::nothing_showed_text("a.png"));
  add(fileops::project_missing_text("Trips"));
  add_failure("metadata_set", {{"id", "not a capture"}, {"metadata", Json::object()}});
  add_failure("metadata_set", {{"id", "abc"}, {"metadata", {{"tags", {long_name}}}}});
  // The notes are 64 * 1024 + 1 = 65 537 characters long.
  add_failure("metadata_set", {{"id", "abc"}, {"metadata", {{"notes", std::string(64 * 1024 + 1, 'n')}}}});
  // The URL is the 18-character prefix followed by 8 192 'x' characters.
  add_failure("metadata_set",
              {{"id", "abc"}, {"metadata", {{"sourceURL", "https://a.example/" + std::string(8192, 'x')}}}});
  // open_source_url refuses a file URL. The reveal tests show that its sentence is "Only web
  // addresses can be opened."
  add_failure("open_source_url", {{"url", "file:///etc/passwd"}});
  add(metadata_save_failure_text(too_large));

  // Names, moves and the Trash.
  for (const FileOpError& error :
       {FileOpError::of(FileOpError::Kind::EmptyName), FileOpError::of(FileOpError::Kind::ForbiddenCharacters),
        FileOpError::of(FileOpError::Kind::LeadingDot), FileOpError{FileOpError::Kind::ReservedName, "CON", {}},
        FileOpError::of(FileOpError::Kind::TooLong), FileOpError::already_exists("a.png"),
        FileOpError::not_found("a.png"),
        FileOpError{FileOpError::Kind::SourceNotRemoved, fileops::file_error_reason(EBUSY), {}},
        FileOpError{FileOpError::Kind::StrandedCopyPresent, {}, root / "Trips" / "a.png"}}) {
    // Each FileOpError kind is given once, with its variable parts filled in: "CON" as the
    // reserved name, a.png where a name is needed, the EBUSY reason, and a stranded copy under
    // root/Trips.
    add(fileops::file_op_error_text(error));
  }
  // A copy failure is wrapped in a move failure, the way it reaches the page.
  add(fileops::move_failed_text("a.png", fileops::copy_failed_reason(fileops::file_error_reason(EBUSY))));
  add(fileops::move_failed_text(
      "a.png", fileops::file_op_error_text({FileOpError::Kind::SourceNotRemoved, fileops::kIncompleteCopyText, {}})));
  add(fileops::move_failed_text(
      "a.png", fileops::file_op_error_text({FileOpError::Kind::SourceNotRemoved, fileops::kLeftInPlaceText, {}})));
  // EBUSY and EACCES reasons are also added on their own, besides appearing inside longer
  // sentences.
  for (int error : {EBUSY, EACCES}) add(fileops::file_error_reason(error));
  for (int error : {EBUSY, EACCES, EXDEV, ENOSPC, ENOENT, ECANCELED}) {
    add(fileops::recycle_failure_reason({error, std::system_category()}));
  }
  // EACCES appears again, now in the Trash-folder category, so the sentence given for that
  // category joins the list.
  add(fileops::recycle_failure_reason({EACCES, platform::trash_folder_category()}));
  for (platform::NoTrashVolume volume :
       {platform::NoTrashVolume::memory, platform::NoTrashVolume::subvolume, platform::NoTrashVolume::bind_mount}) {
    // Each NoTrashVolume value travels as the int of an error code in no_trash_category.
    add(fileops::recycle_failure_reason({static_cast<int>(volume), platform::no_trash_category()}));
  }
  add(fileops::kLeftInPlaceText);
  add(fileops::item_failure_line("a.png", fileops::recycle_failure_reason({EXDEV, std::system_category()})));
  add(fileops::item_failure_line("a.png", fileops::kNoLongerACopyReason));
  // A capture still being written when it was to move.
  add(fileops::move_failed_text("a.png", fileops::kInUseText));
  add(fileops::item_failure_line("a.png", fileops::kInUseText));
  add(fileops::rename_failed_text("a.png", fileops::kInUseText));
  add(fileops::kKeeperGoneText);

  // Projects.
  add(fileops::project_created_capture_missing_text("Trips"));
  add(fileops::project_created_move_failed_text("Trips", "a.png", fileops::file_error_reason(EBUSY)));
  // Both keep values are crossed with handled counts 1 and 3. Leftover captures of 0, 1 and 3 are
  // paired with one leftover name or three, which covers the singular and plural forms.
  for (bool keep : {true, false}) {
    for (std::size_t handled : {1, 3}) {
      add(fileops::project_kept_text("Trips", handled, keep, "a.png", fileops::file_error_reason(EACCES)));
    }
    for (std::size_t captures : {0, 1, 3}) {
      add(fileops::leftovers_summary("Trips", captures, keep, {"notes.txt"}));
      add(fileops::leftovers_summary("Trips", captures, keep, {"a.txt", "b.doc", "c"}));
    }
  }
  add(fileops::project_folder_not_recycled_text("Trips",
                                                fileops::recycle_failure_reason({EIO, std::system_category()})));

  // Collections.
  for (const CollectionError& error : {CollectionError::empty_name(), CollectionError::name_too_long(),
                                       CollectionError::name_taken("Trips"), CollectionError::not_found()}) {
    add(collection_error_text(error));
  }
  add(collection_error_text(collections_save_failure(disk_full)));
  // The collections save failure also appears wrapped by records_apart_text.
  add(records_apart_text(collection_error_text(collections_save_failure(disk_full))));

  // Rules.
  add_failure("rules_commit", {{"rule", rule("", {{"kind", "favourite"}})}, {"clearHistory", false}});
  add_failure("rules_commit", {{"rule", rule(long_name, {{"kind", "favourite"}})}, {"clearHistory", false}});
  add_failure("rules_commit",
              {{"rule", rule("Tags", {{"kind", "addTag"}, {"tag", long_name}})}, {"clearHistory", false}});
  add(rules::rules_save_failure(disk_full));
  add(rules::kLibraryUnreadableReason);
  add(rules::kScreenshotsUnreadableReason);
  for (const char* text : {rules::kRuleNotSavedText, rules::kRuleNeedsCollectionText, rules::kRuleIncompleteText,
                           rules::kActionNeededTitle, rules::kSomethingWentWrongTitle}) {
    add(text);
  }
  add(rules::rule_online_only_text("a.png", "Trips"));
  add(rules::rule_move_failure_text("a.png", "Trips", fileops::file_error_reason(EBUSY)));
  add(rules::rule_move_failure_text("a.png", "Trips", rules::rule_project_gone_reason("Trips")));
  add(rules::rule_move_failure_text(
      "a.png", "Trips", fileops::file_op_error_text({FileOpError::Kind::SourceNotRemoved, fileops::kInUseText, {}})));
  add(fileops::item_failure_line("a.png", kRuleCollectionMissingText));

  // The stores' own files.
  for (std::string_view noun : {kSettingsNoun, kMetadataNoun, kCollectionsNoun, kRulesNoun}) {
    // Four nouns times three problems give twelve read sentences.
    for (StoreProblem problem : {StoreProblem::InUse, StoreProblem::AccessDenied, StoreProblem::OpenFailed}) {
      add(read_problem_text(noun, problem));
    }
  }
  add(save_problem_text(kMetadataNoun, disk_full));
  // Settings is not among these nouns; its own set-aside and too-large sentences are added
  // separately below.
  for (std::string_view noun : {kMetadataNoun, kCollectionsNoun, kRulesNoun}) {
    for (StoreFileState state : {StoreFileState::PartLeftOut, StoreFileState::SetAside, StoreFileState::TooLarge}) {
      // The notice is dereferenced directly, so each of these nine noun and state pairs must yield
      // one.
      add(*store_file_notice(noun, state));
    }
  }
  add(settings_set_aside_text());
  add(settings_too_large_text());
  add(fileops::move_journal_set_aside_text());
  add(fileops::move_journal_unfinished_text());

  // Updates.
  for (const char* text : {kUpdatesNotSetUp, kUpdateCheckFailed, kUpdateBusy, kUpdateFailed}) add(text);

  // The system's reasons that a file program meets, which the sentences above carry in their variable parts. The
  // page says these in its language; any other stays in the system's English words.
  for (int error : {EPERM,      ENOENT,    EINTR,  EIO,    ENXIO,     EBADF,        EAGAIN,   ENOMEM,    EACCES,
                    EBUSY,      EEXIST,    EXDEV,  ENODEV, ENOTDIR,   EISDIR,       EINVAL,   ENFILE,    EMFILE,
                    ETXTBSY,    EFBIG,     ENOSPC, EROFS,  EMLINK,    ENAMETOOLONG, ENOSYS,   ENOTEMPTY, ELOOP,
                    EOPNOTSUPP, ETIMEDOUT, ESTALE, EDQUOT, ECANCELED, ENOTCONN,     ENOMEDIUM}) {
    // Any of these codes whose text is already in the list adds nothing, because add skips
    // repeats.
    add(platform::os_error_text(error));
  }

  Json list = Json::array();
  for (const std::string& sentence : sentences_) list.push_back(sentence);
  // The list is dumped with an indent of 2 and ensure_ascii off, so curly quotes stay UTF-8.
  // Invalid UTF-8 is replaced rather than making dump throw, and a trailing newline ends the file.
  EXPECT_TRUE(testing::matches_generated_golden("reply-sentences.json",
                                                list.dump(2, ' ', false, Json::error_handler_t::replace) + "\n"));
}

}  // namespace
}  // namespace glimbra
