#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <vector>

#include "TextCodec.h"
#include "base/Result.h"

// An INI file held in memory, in the manner of a memory-backed INI object: sections and keys keep
// their file order; section and key names compare ignoring case; keys and values are trimmed of
// surrounding blanks when read. A section that appears twice is merged into its first occurrence
// (the first value of a key wins). Comment lines (";") and lines without "=" are kept in place so
// that rewriting a file loses nothing.
//
// Nothing touches the disk except load() and updateFile(); updateFile() writes through a temporary
// file and a rename, so a crash never leaves a half-written file behind.
class IniFile {
public:
    IniFile() = default;
    // Remembers the file name and loads the file when it exists.
    explicit IniFile(const QString& fileName);

    const QString& fileName() const { return m_fileName; }
    void setFileName(const QString& fileName) { m_fileName = fileName; }

    // Reads the file again; a missing file gives an empty INI, an unreadable one an error (and
    // an empty INI).
    base::Result<> load();
    // Replaces the content with the parsed text.
    void setText(const QString& text);
    // The content as INI text (LF line ends).
    QString text() const;

    QStringList sections() const;
    bool sectionExists(const QString& section) const;
    QStringList keys(const QString& section) const;
    // Key/value pairs of a section, in order (raw lines left out).
    QList<QPair<QString, QString>> values(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;

    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue = QString()) const;
    // Decimal, or hexadecimal with "$" or "0x"; anything else gives the default.
    qint64 readInteger(const QString& section, const QString& key, qint64 defaultValue) const;
    // An integer, non-zero meaning true; anything else gives the default.
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;
    // Hexadecimal text as bytes; an odd length or a non-hex character gives empty bytes.
    QByteArray readBinary(const QString& section, const QString& key) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, qint64 value);
    void writeBool(const QString& section, const QString& key, bool value);
    // Bytes as upper-case hexadecimal text.
    void writeBinary(const QString& section, const QString& key, const QByteArray& value);

    void deleteKey(const QString& section, const QString& key);
    void eraseSection(const QString& section);
    void clear();

    // Writes the whole file atomically in the encoding it was read with (UTF-8 for new files).
    base::Result<> updateFile() const;

private:
    struct Entry {
        QString key;   // empty for a raw line
        QString value; // the raw line when key is empty
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };

    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name);
    Section& sectionFor(const QString& name);
    const Entry* findEntry(const QString& section, const QString& key) const;

    QString m_fileName;
    text::FileEncoding m_encoding{QStringConverter::Utf8, false};
    std::vector<Section> m_sections;
};
