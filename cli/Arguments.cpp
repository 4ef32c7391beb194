/*
 * Parses the arguments after the program name into one CliArguments in a single pass.
 * Parser::parse hands each argument to take(), which sends it to a drive, an action, a flag or a
 * value option. The first failure replaces the whole result with just an error, and that stops the
 * loop. Once every argument is read, finish() checks the combinations. Actions and test options
 * are tracked apart from the result, so a clash between them can name the first argument of each.
 */
#include "Arguments.h"

#include <optional>

namespace {

// Returns the CliAction for an action flag and nullopt for any other text, which take() then tries
// as a test option.
std::optional<CliAction> actionOption(const std::string& arg) {
    if (arg == "--list") {
        return CliAction::List;
    }
    if (arg == "--help" || arg == "-h") {
        return CliAction::Help;
    }
    if (arg == "--version") {
        return CliAction::Version;
    }
    return std::nullopt;
}

// The field a test option with a value fills, or nullptr.
std::string* valueField(CliArguments& arguments, std::string_view name) {
    if (name == "--log-dir") {
        return &arguments.logDir;
    }
    if (name == "--report") {
        return &arguments.reportPath;
    }
    if (name == "--map") {
        return &arguments.mapPath;
    }
    return nullptr;
}

class Parser {
public:
    explicit Parser(const std::vector<std::string>& args) : args_(args) {}

    CliArguments parse() {
        // The loop ends at the first error, since fail() sets error. next_ is a member because
        // takeValueOption may also consume the argument after its own.
        for (next_ = 0; next_ < args_.size() && result_.error.empty();) {
            take(args_[next_++]);
        }
        if (result_.error.empty()) {
            finish();
        }
        return result_;
    }

private:
    void take(const std::string& arg) {
        if (!optionsEnded_ && arg == "--") {
            optionsEnded_ = true;
        } else if (optionsEnded_ || arg.size() < 2 || arg.front() != '-') {
            takeDrive(arg);
        } else if (const std::optional<CliAction> action = actionOption(arg)) {
            takeAction(*action, arg);
        } else if (arg == "--force") {
            testOptions_.push_back(arg);
            result_.force = true;
        } else if (arg == "--quick") {
            testOptions_.push_back(arg);
            result_.quick = true;
        } else if (arg == "--capacity") {
            testOptions_.push_back(arg);
            result_.capacity = true;
        } else if (arg == "--no-quick-look") {
            testOptions_.push_back(arg);
            result_.noQuickLook = true;
        } else {
            takeValueOption(arg);
        }
    }

    void takeDrive(const std::string& arg) {
        if (arg.empty()) {
            fail("empty drive name");
            return;
        }
        result_.drives.push_back(arg);
    }

    void takeAction(CliAction action, const std::string& arg) {
        // Repeating the same action, as in "--help -h", is accepted. Only two different actions
        // fail, e.g. "'--list' and '--help' cannot be given together".
        if (action_ && *action_ != action) {
            fail("'" + *actionArg_ + "' and '" + arg + "' cannot be given together");
            return;
        }
        action_ = action;
        actionArg_ = arg;
    }

    void takeValueOption(const std::string& arg) {
        // "--report=out.json" splits into the name "--report" and the value "out.json". Without
        // '=', npos makes the name the whole argument, and the value is taken from the next
        // argument if there is one.
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        std::string* field = valueField(result_, name);
        if (field == nullptr) {
            fail("unknown option '" + arg + "'");
            return;
        }
        if (equals != std::string::npos) {
            *field = arg.substr(equals + 1);
        } else if (next_ < args_.size()) {
            *field = args_[next_++];
        }
        // An empty value fails here, whether it came from "--map=" or from a value option given as
        // the last argument.
        if (field->empty()) {
            fail("'" + name + "' needs a value");
            return;
        }
        // Only the name is recorded, so a clash reported by finish() shows "--report" and not the
        // file.
        testOptions_.push_back(name);
    }

    void finish() {
        // For the clash message, the first drive takes precedence over the first test option.
        const std::string* testArg = !result_.drives.empty()
                                         ? &result_.drives.front()
                                         : (testOptions_.empty() ? nullptr : &testOptions_.front());
        if (action_ && testArg != nullptr) {
            fail("'" + *actionArg_ + "' and '" + *testArg + "' cannot be given together");
        } else if (action_) {
            result_.action = *action_;
        } else if (result_.quick && result_.capacity) {
            fail("'--quick' and '--capacity' cannot be given together");
        } else if (result_.quick && result_.noQuickLook) {
            fail("'--quick' and '--no-quick-look' cannot be given together");
        } else if (result_.drives.empty()) {
            fail("no drive given");
        } else if (result_.drives.size() > 1 && result_.logDir.empty()) {
            fail("several drives need --log-dir, one log each: both '" + result_.drives[0] +
                 "' and '" + result_.drives[1] + "' were given");
        } else if (result_.drives.size() > 1 && !result_.mapPath.empty() &&
                   !result_.mapPath.ends_with('/')) {
            fail("several drives need --map DIR/, one map each, not '" + result_.mapPath + "'");
        }
    }

    // Clears every field, so a failed parse carries only its error, with action back at Test and
    // no drives.
    void fail(std::string error) {
        result_ = {};
        result_.error = std::move(error);
    }

    // Refers to the caller's vector; parseArguments uses the Parser only within the call, so the
    // vector outlives it.
    const std::vector<std::string>& args_;
    std::size_t next_ = 0;
    bool optionsEnded_ = false;
    std::optional<CliAction> action_;
    std::optional<std::string> actionArg_;
    std::vector<std::string> testOptions_;
    CliArguments result_;
};

} // namespace

CliArguments parseArguments(const std::vector<std::string>& args) {
    return Parser(args).parse();
}
