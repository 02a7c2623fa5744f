/*
 * Checks how build_app_context turns the compiled configuration JSON and a BuildSettings value
 * into the app context: product name, version, identifier and a single hidden, centered main
 * window with a fixed background. It also checks the security policy text built from the context's
 * policy plus script digests, when the updater plugin counts as configured, which inputs throw
 * ConfigError, and how hex colours are read. Each test builds its own context, so no state passes
 * between tests.
 */
#include "program/app.h"

#include <gtest/gtest.h>

#include "program/app_context.h"

namespace glimbra {
namespace {

TEST(Configuration, TheCompiledConfigurationDescribesTheHiddenDarkMainWindow) {
  auto context = build_app_context(compiled_configuration(), BuildSettings{});
  EXPECT_EQ(context.product_name, "Glimbra Pro");
  EXPECT_EQ(context.version, GLIMBRA_VERSION);
  EXPECT_EQ(context.identifier, "com.glimapp.GlimbraPro");
  ASSERT_EQ(context.windows.size(), 1u);
  const auto& main = context.windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.title, "Glimbra Pro");
  // Size and minimum size are compared as one tuple, so a failure shows all four values.
  EXPECT_EQ(std::tie(main.width, main.height, main.min_width, main.min_height), std::make_tuple(1400, 880, 1000, 640));
  EXPECT_TRUE(main.center);
  EXPECT_FALSE(main.visible);
  EXPECT_EQ(main.background, (Rgba{0x24, 0x27, 0x25, 0xff}));
  // Empty BuildSettings add no updater section.
  EXPECT_FALSE(updater_configured(context));
}

TEST(Configuration, ThePolicyAddsTheScriptDigestsToScriptSources) {
  auto context = build_app_context(compiled_configuration(), BuildSettings{});
  // Directives come in alphabetical order, and the digests follow 'self' in script-src in the
  // order given.
  EXPECT_EQ(security_policy_text(context.policy, {"'sha256-AAA='", "'sha256-BBB='"}),
            "base-uri 'none'; connect-src 'none'; default-src 'self'; font-src 'self'; form-action 'none'; "
            "frame-src 'none'; img-src 'self' data: blob: thumb:; object-src 'none'; "
            "script-src 'self' 'sha256-AAA=' 'sha256-BBB='; style-src 'self'");
}

TEST(Configuration, TheUpdaterSectionExistsOnlyWithAnEndpointAndAKey) {
  auto with = build_app_context(compiled_configuration(),
                                BuildSettings{"https://updates.example/updates/windows/latest.json", "KEY"});
  ASSERT_TRUE(updater_configured(with));
  EXPECT_EQ(with.plugins["updater"]["endpoints"][0], "https://updates.example/updates/windows/latest.json");
  EXPECT_EQ(with.plugins["updater"]["pubkey"], "KEY");
  // An endpoint without a key throws, as does an http endpoint with a key.
  EXPECT_THROW(build_app_context(compiled_configuration(), BuildSettings{"https://u.example/x", ""}), ConfigError);
  EXPECT_THROW(build_app_context(compiled_configuration(), BuildSettings{"http://u.example/x", "KEY"}), ConfigError);
}

TEST(Configuration, OnlyThePresenceOfTheUpdaterKeyCounts) {
  struct Case {
    const char* plugins;
    bool configured;
  };
  // Only the exact lowercase key "updater" counts, whatever its value, null included.
  for (auto [plugins, configured] : {Case{"{}", false}, Case{R"({"updater": null})", true},
                                     Case{R"({"updater": {}})", true}, Case{R"({"Updater": {}})", false}}) {
    Json config = Json::parse(compiled_configuration());
    config["plugins"] = Json::parse(plugins);
    EXPECT_EQ(updater_configured(build_app_context(config.dump(), BuildSettings{})), configured) << plugins;
  }
}

TEST(Configuration, AMalformedConfigurationIsRefused) {
  EXPECT_THROW(build_app_context("[]", BuildSettings{}), ConfigError);
  Json config = Json::parse(compiled_configuration());
  // One colour that is not hex makes the whole configuration fail.
  config["windows"][0]["backgroundColor"] = "dark grey";
  EXPECT_THROW(build_app_context(config.dump(), BuildSettings{}), ConfigError);
}

TEST(HexColor, ReadsSixAndEightDigitForms) {
  EXPECT_EQ(parse_hex_color("#242725"), (Rgba{0x24, 0x27, 0x25, 0xff}));
  EXPECT_EQ(parse_hex_color("#FFFFFF80"), (Rgba{0xff, 0xff, 0xff, 0x80}));
  // The leading # is required, and every digit must be hex.
  EXPECT_EQ(parse_hex_color("242725"), std::nullopt);
  EXPECT_EQ(parse_hex_color("#24272g"), std::nullopt);
}

}  // namespace
}  // namespace glimbra
