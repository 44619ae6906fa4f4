#pragma once

#include "core/KioskSettings.h"
#include "core/SettingsError.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <utility>
#include <variant>

// The keys of the settings file, one row each: the key, the field of KioskSettings it fills,
// whether it is required or else the text it stands for when left out, the check of its value
// on its own, and its role. The loader walks it, the unknown-key check knows its keys from it,
// kiosk-check judges its portal addresses by it, and a unit test holds the README's settings
// table against it. A key is written in src/core here and nowhere else (SettingKey gives it).
//
// To add a setting:
//   1. Add its field to KioskSettings (KioskSettings.h), with a comment on what it does. Text,
//      a comma-separated list and true/false are the kinds of field a row fills by itself.
//   2. Add its row to the table in SettingsTable.cpp, after the rows there (their order settles
//      which of two keys as near a misspelt name is named): the key, the field, `Required` or the
//      text taken when the key is left out, and its check. A check is a function of the value's
//      text that returns the messages for the deployer (none when the value is good) and may put
//      the text into the form the kiosk uses; `AnyText` takes every text. A field of another type
//      (a number, a time, a schedule, an enum class) is parsed by a function beside its type,
//      `std::variant<T, QString> Parse(const QString&)`, and its row names
//      `ReadsInto<&KioskSettings::Field, &Parse>` for the field and `AnyText` for the check.
//   3. Add the key to the README's settings table, saying its default (the README test fails
//      until it is there).
//   4. Give tests/unit/test_settings.cpp a row of invariantBroken for each message of its check.
// A check that needs more than one key (a host that must match a fragment, an address that must
// pass the allow-list) comes after the walk, in SettingsTable.cpp's CheckAcrossSettings.

// A setting that reads its value itself, for a field of another type: `read` takes the text
// (never empty: left out, the field keeps its initial value), fills the field and returns the
// messages for the deployer, none when the value is good (`settings.SettingsFile` is the file
// being read); `field` says which field of `settings` it fills. ReadsInto makes one.
struct SettingReader {
    QStringList (*read)(const QString& text, KioskSettings& settings);
    const void* (*field)(const KioskSettings& settings);
};

// The field a setting fills.
using SettingField = std::variant<QString KioskSettings::*, QStringList KioskSettings::*,
                                  bool KioskSettings::*, SettingReader>;

namespace SettingReading {

template <auto Field, auto Parse> QStringList Read(const QString& text, KioskSettings& settings) {
    auto parsed = Parse(text);
    if (const auto* message = std::get_if<QString>(&parsed))
        return {*message};
    settings.*Field = std::get<0>(std::move(parsed));
    return {};
}

template <auto Field> const void* FieldOf(const KioskSettings& settings) {
    return &(settings.*Field);
}

// Where `field` lies in one KioskSettings kept for the purpose: what tells one field from
// another, whatever their types.
const void* FieldInProbe(const SettingField& field);
const KioskSettings& Probe();
QString KeyOfFieldInProbe(const void* field);

} // namespace SettingReading

// The reader of `Field` from `Parse`, a function of the text that returns the value or the
// message for the deployer (std::variant<T, QString>).
template <auto Field, auto Parse>
inline constexpr SettingReader ReadsInto{&SettingReading::Read<Field, Parse>,
                                         &SettingReading::FieldOf<Field>};

// The check of one value on its own: the messages for the deployer, none when it is good. It
// may put the text into the form the kiosk uses (a host name as the engine loads it).
using SettingCheck = QStringList (*)(QString& text);

// What the checks that span keys look a setting up by.
enum class SettingRole {
    Plain,
    // An address the kiosk itself loads into the web window: it must pass the allow-list.
    WebWindowAddress,
    // A command line started without a shell: judged as written in the file too, since the INI
    // reader changes some lines.
    CommandLine,
    // An operator code's hash, which has no part in what the web window loads.
    OperatorCode,
};

struct Setting {
    const char* key;
    SettingField field;
    // `Required`: left out or empty, the start stops ("missing or empty"). Else the text taken
    // when the key is left out; a key given with no value is the empty text.
    const char* fallback;
    SettingCheck check;
    SettingRole role = SettingRole::Plain;
};

inline constexpr const char* Required = nullptr;

// Every setting of the file, in the order their values are checked.
std::span<const Setting> SettingsTable();

// The names a settings file may hold, in the table's order.
const QStringList& KnownSettingKeys();

// The key of the setting that fills `field`.
template <typename T> QString SettingKey(T KioskSettings::*field) {
    return SettingReading::KeyOfFieldInProbe(&(SettingReading::Probe().*field));
}

// The addresses the kiosk itself loads into the web window, each with its key, in the table's
// order.
QList<std::pair<QString, QString>> WebWindowAddresses(const KioskSettings& settings);

// Reads and checks the settings file at `path`. Every invariant the rest of the kiosk relies on
// is checked here so that a bad deployment stops at once with a message naming the key.
SettingsResult LoadKioskSettings(const QString& path);

// Every problem of the settings file at `path` at once (kiosk-check lists them all), and the
// settings when there is none.
struct SettingsReport {
    std::optional<KioskSettings> settings;
    QList<SettingsError> errors;
};
SettingsReport CheckKioskSettings(const QString& path);
