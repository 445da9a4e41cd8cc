#pragma once
// A page of the program options standing alone in a plain dialog, on working
// copies made from the session's settings store, as the options dialog shows
// it: filled once, then loaded. The session plays on the engine's memory
// port, so auditions are read back.
#include "memoryportfixture.h"

#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "notation/helplines.h"
#include "notation/notemap.h"
#include "settings/options/optionspage.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QVBoxLayout>

#include <map>
#include <set>
#include <string>

class OptionPagesTest : public MemoryPortShellTest {
protected:
    void SetUp() override
    {
        MemoryPortShellTest::SetUp();
        StartOnClock();
        work_.Store = TConfigFile::CreateCopy(*SettingsFile);
        work_.NoteMaps = std::make_unique<TNotenMapList>();
    }
    void TearDown() override
    {
        dialog_.reset();
        MemoryPortShellTest::TearDown();
    }

    template <class Page> Page &Show()
    {
        dialog_ = std::make_unique<QDialog>();
        auto *page = new Page(dialog_.get(), work_);
        auto *layout = new QVBoxLayout(dialog_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        page->InitPage();
        page->LoadFromWork();
        dialog_->show();
        dialog_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
        return *page;
    }

    // Every item of a store by id: its kind and value as text.
    static std::map<int32_t, std::string> Values(const TConfigFile &store)
    {
        std::map<int32_t, std::string> values;
        for (int i = 0; i < store.Count(); ++i) {
            const TConfigBase *item = store.Item(i);
            std::string v = std::to_string(item->Kind) + ":";
            if (auto *s = dynamic_cast<const TConfigString *>(item))
                v += s->Value;
            else if (auto *n = dynamic_cast<const TConfigInteger *>(item))
                v += std::to_string(n->Value);
            else if (auto *b = dynamic_cast<const TConfigBoolean *>(item))
                v += b->Value ? "true" : "false";
            else if (auto *r = dynamic_cast<const TConfigReal *>(item))
                v += std::to_string(r->Value);
            else
                v += "?";
            values[item->Id] = v;
        }
        return values;
    }
    // The ids whose value differs from before, or that are new.
    static std::set<int32_t> ChangedIds(const std::map<int32_t, std::string> &before, const TConfigFile &store)
    {
        std::set<int32_t> changed;
        for (const auto &[id, value] : Values(store))
            if (auto it = before.find(id); it == before.end() || it->second != value)
                changed.insert(id);
        return changed;
    }

    TOptionsWork work_;
    std::unique_ptr<QDialog> dialog_;
};
