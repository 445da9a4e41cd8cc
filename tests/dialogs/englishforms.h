#pragma once
// A fixture for dialogs shown in English: the compiled English texts, the
// 8-point form font (scale 1) and the light palette, all restored afterwards.
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "desktoppalettes.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

class EnglishFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedFont_ = QApplication::font();
        savedPalette_ = QApplication::palette();
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSize(8);
        QApplication::setFont(font);
        QApplication::setPalette(LightDesktopPalette());
        savedSettings_ = std::move(SettingsFile);
        savedLanguage_ = std::move(LanguageFile);
        SettingsFile = std::make_unique<TConfigFile>(dir_.path().toStdString() + "/settings.cfd", SettingsFileVersion);
        LanguageFile = std::make_unique<TConfigFile>(std::string(SONAVIA_PROGRAM_DIR) + "/s_vanto_gb.cfd",
                                                     LanguageFileVersion);
        LanguageFile->Load();
    }
    void TearDown() override
    {
        QApplication::setFont(savedFont_);
        QApplication::setPalette(savedPalette_);
        SettingsFile = std::move(savedSettings_);
        LanguageFile = std::move(savedLanguage_);
    }

    QTemporaryDir dir_;

private:
    QFont savedFont_;
    QPalette savedPalette_;
    std::unique_ptr<TConfigFile> savedSettings_;
    std::unique_ptr<TConfigFile> savedLanguage_;
};

// One line per visible control of the form: class, caption or text, place and size.
std::string FormLayoutText(QWidget &form);
// With SONAVIA_SAVE_GRABS naming a folder: the form made by make() saved as
// name.png at the form font, and at twice the font in the light and the dark
// palette (name_light.png, name_dark.png).
void SaveFormGrabs(const QString &name, const std::function<std::unique_ptr<QWidget>()> &make);
