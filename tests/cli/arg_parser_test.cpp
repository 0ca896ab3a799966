/*
 * Checks the command-line parser through small parsers built by chained calls that declare
 * options, flags and positionals. parse() is tested as a plain function of its arguments, giving
 * an outcome, the parsed items, an error text and the arguments left over. parse_or_exit() and
 * usage_error() are tested with string streams in place of the real ones, so exit codes and the
 * split between output and errors can be compared exactly. The last test covers the program-level
 * parser, which stops at the command name and hands on the rest.
 */
#include "cli/arg_parser.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vidorel::cli {
namespace {

using Outcome = ArgParser::Result::Outcome;

// Requires one NAME and allows one more positional, so a third is an error. A new parser is
// returned on each call, so the tests share no state.
ArgParser sample() {
  return ArgParser("sample", "Usage: vidorel-cli sample NAME [--out FILE] [--tag TAG]... [--quiet]\n")
      .option("--out")
      .option("--tag")
      .flag("--quiet")
      .positional("NAME")
      .optional_positionals(1);
}

TEST(ArgParser, ValueFormsRepeatsAndPositionalsKeepTheirOrder) {
  // "--tag=b=c" is split at the first equals sign, giving "b=c". After "--" dashes lose their
  // meaning, so "--second" is a positional.
  const auto result = sample().parse(
      {"--tag", "a", "first", "--out=x.jpg", "--tag=b=c", "--quiet", "--out", "y.jpg", "--", "--second"});
  ASSERT_EQ(result.outcome, Outcome::ok) << result.error;
  const ParsedArgs& args = result.args;
  EXPECT_EQ(args.value("--out"), "y.jpg");  // the last one wins
  EXPECT_EQ(args.values("--out"), (std::vector<std::string>{"x.jpg", "y.jpg"}));
  EXPECT_EQ(args.values("--tag"), (std::vector<std::string>{"a", "b=c"}));
  EXPECT_TRUE(args.has("--quiet"));
  EXPECT_FALSE(args.value("--missing"));
  EXPECT_EQ(args.positionals(), (std::vector<std::string>{"first", "--second"}));
  // Options, flags and positionals share one list in the order given, positionals with an empty
  // name. The "--" leaves no item, so ten arguments make seven: two options use two arguments
  // each, and the separator uses one.
  ASSERT_EQ(args.items.size(), 7u);
  EXPECT_EQ(args.items[1].name, "");
  EXPECT_EQ(args.items[1].value, "first");
  EXPECT_EQ(args.items[4].name, "--quiet");
}

TEST(ArgParser, AValueMayLookLikeAnOptionOrBeEmpty) {
  // An option that needs a value takes the next argument whatever it looks like, so "--quiet" is
  // the value here and the flag stays unset. "--tag=" gives an empty value, which differs from an
  // absent option.
  const auto result = sample().parse({"n", "--out", "--quiet", "--tag="});
  ASSERT_EQ(result.outcome, Outcome::ok) << result.error;
  EXPECT_EQ(result.args.value("--out"), "--quiet");
  EXPECT_FALSE(result.args.has("--quiet"));
  EXPECT_EQ(result.args.value("--tag"), "");
  // A lone dash is an argument (standard input), not an option.
  EXPECT_EQ(sample().parse({"-"}).args.positionals(), std::vector<std::string>{"-"});
}

TEST(ArgParser, UsageErrorsSayWhatIsWrong) {
  // Unknown options are named without their "=1" part. A flag does not count as NAME, and "c"
  // fails because "a" and "b" fill both places.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"n", "--frobnicate"}, "unknown option --frobnicate"},
      {{"n", "--frobnicate=1"}, "unknown option --frobnicate"},
      {{"n", "-x"}, "unknown option -x"},
      {{"n", "--out"}, "--out needs a value"},
      {{"n", "--quiet=yes"}, "--quiet takes no value"},
      {{}, "missing NAME"},
      {{"--quiet"}, "missing NAME"},
      {{"a", "b", "c"}, "unexpected argument \"c\""},
  };
  for (const auto& c : cases) {
    const auto result = sample().parse(c.args);
    EXPECT_EQ(result.outcome, Outcome::usage_error) << c.error;
    EXPECT_EQ(result.error, c.error);
  }
  const auto parser = ArgParser("needs", "Usage: vidorel-cli needs --in FILE\n").required_option("--in");
  EXPECT_EQ(parser.parse({}).error, "--in is required");
  EXPECT_EQ(parser.parse({"--in", "f"}).outcome, Outcome::ok);
}

TEST(ArgParser, HelpWinsOverMissingArgumentsAndPrintsOnStandardOutput) {
  // The first two lack NAME and would otherwise be usage errors; the third asks for help after
  // valid arguments.
  const std::vector<std::string> helps[] = {{"--help"}, {"-h"}, {"n", "--out", "f", "--help"}};
  for (const auto& args : helps) EXPECT_EQ(sample().parse(args).outcome, Outcome::help);

  std::istringstream in;
  std::ostringstream out, err;
  CommandIo io{in, out, err};
  ParsedArgs parsed;
  // A number is the exit code to end with: 0 after help, 2 after a usage error. An empty result,
  // checked at the end, means the command may go on with `parsed` filled.
  EXPECT_EQ(sample().parse_or_exit({"--help"}, io, parsed), 0);
  EXPECT_EQ(out.str(), "Usage: vidorel-cli sample NAME [--out FILE] [--tag TAG]... [--quiet]\n");
  EXPECT_EQ(err.str(), "");

  // Empties the help text so that the next check sees only what the failing call wrote. `err`
  // needs no reset, being still empty.
  out.str("");
  EXPECT_EQ(sample().parse_or_exit({"n", "--out"}, io, parsed), 2);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(),
            "vidorel-cli sample: --out needs a value\n"
            "Usage: vidorel-cli sample NAME [--out FILE] [--tag TAG]... [--quiet]\n");

  EXPECT_EQ(sample().parse_or_exit({"n", "--tag", "t"}, io, parsed), std::nullopt);
  EXPECT_EQ(parsed.value("--tag"), "t");
}

TEST(ArgParser, BeforeACommandOnlyTheLeadingOptionsAreRead) {
  const auto program = ArgParser("", "Usage: vidorel-cli [--config FILE] COMMAND [ARGS...]\n")
                           .option("--config")
                           .flag("--version")
                           .command_follows();
  // Reading stops at the first argument that is not an option, so the "--config" and "-h" after
  // "build" go to `rest` untouched. A "--" is dropped and ends the options too, which lets a
  // command name begin with dashes. With "--version" alone `rest` is empty, and that is not an
  // error here.
  const struct {
    std::vector<std::string> args;
    std::optional<std::string> config;
    std::vector<std::string> rest;
  } cases[] = {
      {{"--config=a.json", "build", "--config", "b", "-h"}, "a.json", {"build", "--config", "b", "-h"}},
      {{"--config", "a.json", "--", "--odd-name", "x"}, "a.json", {"--odd-name", "x"}},
      {{"build", "--version"}, std::nullopt, {"build", "--version"}},
      {{"--version"}, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    const auto result = program.parse(c.args);
    ASSERT_EQ(result.outcome, Outcome::ok) << result.error;
    EXPECT_EQ(result.args.value("--config"), c.config) << c.rest.size();
    EXPECT_EQ(result.rest, c.rest);
    EXPECT_TRUE(result.args.positionals().empty());
  }
  // Before the command "-h" belongs to the program, unlike the "-h" after "build" in the first
  // case.
  EXPECT_EQ(program.parse({"-h", "build"}).outcome, Outcome::help);
  EXPECT_EQ(program.parse({"--frobnicate", "build"}).error, "unknown option --frobnicate");

  // The program's own errors name no command.
  std::istringstream in;
  std::ostringstream out, err;
  CommandIo io{in, out, err};
  EXPECT_EQ(program.usage_error(io, "unknown command \"x\""), 2);
  EXPECT_EQ(err.str(),
            "vidorel-cli: unknown command \"x\"\n"
            "Usage: vidorel-cli [--config FILE] COMMAND [ARGS...]\n");
}

}  // namespace
}  // namespace vidorel::cli
