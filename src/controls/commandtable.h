#pragma once
// A window's commands as a table: each command's published name, the id of
// its text in the language files, its handler and when it may run. Menus and
// toolbars take their texts and their enabling from it, and a command runs
// through it, so a command is described in one place.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TCommand {
    TCommand() = default;
    TCommand(std::string id, int32_t textId, std::function<void()> run, std::function<bool()> enabled = {})
        : Id(std::move(id)), TextId(textId), Run(std::move(run)), Enabled(std::move(enabled))
    {
    }

    std::string Id;
    int32_t TextId = 0;
    std::function<void()> Run;
    // Whether the command may run now; empty: whenever its window lets it.
    std::function<bool()> Enabled;
    // The caption its item shows now; empty (or an empty answer): its text id's.
    std::function<std::string()> Caption;
    // Whether its item shows a check mark (its button is down) now; empty: the
    // item keeps its own, toggled by a click.
    std::function<bool()> Checked;
    // The hint its toolbar button shows now; empty (or an empty answer): its design hint.
    std::function<std::string()> Hint;
};

class TCommandTable {
public:
    TCommandTable() = default;
    explicit TCommandTable(std::vector<TCommand> commands) : commands_(std::move(commands))
    {
        // Menus ask every command's state at once: each is found by its name.
        for (size_t i = 0; i < commands_.size(); ++i)
            index_.emplace(commands_[i].Id, i);
    }

    // The first command of the name.
    const TCommand *Find(std::string_view id) const
    {
        const auto found = index_.find(id);
        return found == index_.end() ? nullptr : &commands_[found->second];
    }
    // In the table and enabled now.
    bool IsEnabled(std::string_view id) const
    {
        const TCommand *command = Find(id);
        return command && (!command->Enabled || command->Enabled());
    }
    // Runs the command when it is enabled; false when the table has no such command.
    bool Run(std::string_view id) const
    {
        const TCommand *command = Find(id);
        if (!command)
            return false;
        if (command->Run && (!command->Enabled || command->Enabled()))
            command->Run();
        return true;
    }
    // The caption the command shows now; empty: its text id's text.
    std::string CaptionOf(std::string_view id) const
    {
        const TCommand *command = Find(id);
        return command && command->Caption ? command->Caption() : std::string();
    }
    // Whether the command is checked now; false for one that keeps its own check.
    bool IsChecked(std::string_view id) const
    {
        const TCommand *command = Find(id);
        return command && command->Checked && command->Checked();
    }
    const std::vector<TCommand> &Commands() const { return commands_; }

private:
    std::vector<TCommand> commands_;
    std::map<std::string, size_t, std::less<>> index_;
};
