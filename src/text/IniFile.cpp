/*
 * Keeps an INI file as an ordered list of sections, each an ordered list of entries, where an
 * entry with an empty key stands for a raw line (a blank line, a comment or a line without a key)
 * that is kept only for rewriting. load() reads and decodes the file and hands the text to
 * setText(), which parses it. text() turns the list back into INI text, and updateFile() encodes
 * that text in the encoding load() recorded and writes it. Lookups go through findSection() and
 * findEntry(), which compare names ignoring case; writes go through sectionFor(), which appends a
 * section when none matches.
 */
#include "IniFile.h"

#include <QFile>

#include "AtomicFileWrite.h"

IniFile::IniFile(const QString& fileName) : m_fileName(fileName)
{
    // An unreadable file is an empty INI here; load() tells why.
    (void)load();
}

base::Result<> IniFile::load()
{
    m_sections.clear();
    // Reset before the early returns, so a missing file leaves the default encoding that
    // updateFile() will use for a new file.
    m_encoding = {QStringConverter::Utf8, false};
    if (m_fileName.isEmpty() || !QFile::exists(m_fileName))
        return base::Ok();
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return base::Error::make(file.errorString());
    // decodeFileText() is handed m_encoding to fill in, so updateFile() writes back in the
    // encoding the file was read with.
    setText(text::decodeFileText(file.readAll(), &m_encoding));
    return base::Ok();
}

void IniFile::setText(const QString& text)
{
    m_sections.clear();
    // Lines before the first section header belong to an unnamed section that is only kept for
    // rewriting; it is not reported by sections().
    m_sections.push_back(Section{});
    // current is only ever replaced by sectionFor()'s result, because a push_back there can move
    // the vector's elements and leave an older pointer dangling.
    Section* current = &m_sections.back();
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // Splitting on LF and chopping one CR reads LF and CRLF files alike.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty()) {
            // A trailing empty element of split() is not a line of the file.
            if (i + 1 < lines.size())
                current->entries.push_back({QString(), QString()});
            continue;
        }
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            // A repeated header reuses the earlier section, so its entries are appended there; "[
            // a ]" names section "a". "[]" gives an empty name, which findSection() never matches,
            // so each one starts a new unnamed section.
            current = &sectionFor(trimmed.mid(1, trimmed.size() - 2).trimmed());
            continue;
        }
        const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
        // eq <= 0 covers both a line without "=" (-1) and one starting with "=" (0), so "=x" is
        // kept as a raw line.
        if (trimmed.startsWith(QLatin1Char(';')) || eq <= 0) {
            current->entries.push_back({QString(), trimmed});
            continue;
        }
        // The key is never empty here: eq > 0 and trimmed starts with a non-blank, so an empty key
        // keeps meaning a raw line.
        const QString key = trimmed.left(eq).trimmed();
        bool duplicate = false;
        for (const Entry& e : current->entries)
            if (!e.key.isEmpty() && e.key.compare(key, Qt::CaseInsensitive) == 0)
                duplicate = true;
        if (!duplicate)
            current->entries.push_back({key, trimmed.mid(eq + 1).trimmed()});
    }
    // Drop trailing blank raw lines of every section; text() writes its own separators.
    for (Section& s : m_sections)
        while (!s.entries.empty() && s.entries.back().key.isEmpty() &&
               s.entries.back().value.isEmpty())
            s.entries.pop_back();
}

QString IniFile::text() const
{
    QString out;
    // first keeps a blank line from appearing before the first written header; every later named
    // section gets one blank line before it, replacing the trailing blanks setText() dropped.
    bool first = true;
    for (const Section& s : m_sections) {
        // Skipping the empty unnamed section also leaves first set, so a file without lines before
        // its first header does not start with a blank line.
        if (s.name.isEmpty() && s.entries.empty())
            continue;
        if (!s.name.isEmpty()) {
            if (!first)
                out += QLatin1Char('\n');
            out += QLatin1Char('[') + s.name + QLatin1String("]\n");
        }
        for (const Entry& e : s.entries) {
            if (e.key.isEmpty())
                out += e.value + QLatin1Char('\n');
            else
                out += e.key + QLatin1Char('=') + e.value + QLatin1Char('\n');
        }
        first = false;
    }
    return out;
}

const IniFile::Section* IniFile::findSection(const QString& name) const
{
    // An empty name never matches, so the unnamed leading section can't be read, written or erased
    // by name.
    if (name.isEmpty())
        return nullptr;
    for (const Section& s : m_sections)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

IniFile::Section* IniFile::findSection(const QString& name)
{
    // Reuses the const search; the cast only undoes the one applied to this, which is non-const in
    // this overload.
    return const_cast<Section*>(static_cast<const IniFile*>(this)->findSection(name));
}

IniFile::Section& IniFile::sectionFor(const QString& name)
{
    if (Section* s = findSection(name))
        return *s;
    // Appending may reallocate m_sections, so no Section pointer or reference may be held across
    // this call.
    m_sections.push_back(Section{name, {}});
    return m_sections.back();
}

const IniFile::Entry* IniFile::findEntry(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    if (!s)
        return nullptr;
    for (const Entry& e : s->entries)
        if (!e.key.isEmpty() && e.key.compare(key, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Section& s : m_sections)
        if (!s.name.isEmpty())
            names << s.name;
    return names;
}

bool IniFile::sectionExists(const QString& section) const
{
    return findSection(section) != nullptr;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList names;
    if (const Section* s = findSection(section))
        for (const Entry& e : s->entries)
            if (!e.key.isEmpty())
                names << e.key;
    return names;
}

QList<QPair<QString, QString>> IniFile::values(const QString& section) const
{
    QList<QPair<QString, QString>> result;
    if (const Section* s = findSection(section))
        for (const Entry& e : s->entries)
            if (!e.key.isEmpty())
                result.append({e.key, e.value});
    return result;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    return findEntry(section, key) != nullptr;
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const
{
    const Entry* e = findEntry(section, key);
    return e ? e->value : defaultValue;
}

qint64 IniFile::readInteger(const QString& section, const QString& key, qint64 defaultValue) const
{
    const Entry* e = findEntry(section, key);
    if (!e)
        return defaultValue;
    // Sign first, then the hex prefix: "-$1F" loses "-", then "$", and "1F" in base 16 is 31,
    // giving -31.
    QString v = e->value.trimmed();
    bool negative = false;
    if (v.startsWith(QLatin1Char('-'))) {
        negative = true;
        v.remove(0, 1);
    } else if (v.startsWith(QLatin1Char('+'))) {
        v.remove(0, 1);
    }
    int base = 10;
    if (v.startsWith(QLatin1Char('$'))) {
        v.remove(0, 1);
        base = 16;
    } else if (v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        v.remove(0, 2);
        base = 16;
    }
    // Rejects a second sign such as "--5" or "-+5", and a bare sign or prefix.
    if (v.isEmpty() || v.startsWith(QLatin1Char('-')) || v.startsWith(QLatin1Char('+')))
        return defaultValue;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok, base);
    if (!ok)
        return defaultValue;
    return negative ? -n : n;
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    // The default goes in as 1 or 0, so a missing or malformed value returns it unchanged; "2"
    // reads as true, "0x0" as false.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

QByteArray IniFile::readBinary(const QString& section, const QString& key) const
{
    const Entry* e = findEntry(section, key);
    if (!e)
        return {};
    const QString v = e->value;
    // Each byte needs two hex digits; with the character check, a value like "0G" yields empty
    // bytes.
    if (v.size() % 2 != 0)
        return {};
    for (QChar c : v)
        if (!QStringLiteral("0123456789abcdefABCDEF").contains(c))
            return {};
    return QByteArray::fromHex(v.toLatin1());
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    // Creates the section if missing. An existing key keeps its place and its spelling, and only
    // its value changes.
    Section& s = sectionFor(section);
    for (Entry& e : s.entries)
        if (!e.key.isEmpty() && e.key.compare(key, Qt::CaseInsensitive) == 0) {
            e.value = value;
            return;
        }
    // A new key goes after every entry of the section, raw lines included.
    s.entries.push_back({key, value});
}

void IniFile::writeInteger(const QString& section, const QString& key, qint64 value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeBinary(const QString& section, const QString& key, const QByteArray& value)
{
    // Bytes 0x0a 0xff become "0AFF", which readBinary() reads back.
    writeString(section, key, QString::fromLatin1(value.toHex().toUpper()));
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    if (Section* s = findSection(section))
        std::erase_if(s->entries, [&](const Entry& e) {
            return !e.key.isEmpty() && e.key.compare(key, Qt::CaseInsensitive) == 0;
        });
}

void IniFile::eraseSection(const QString& section)
{
    // sectionFor() keeps one section per non-empty name, so this removes at most one, and never
    // the unnamed one.
    std::erase_if(m_sections, [&](const Section& s) {
        return !s.name.isEmpty() && s.name.compare(section, Qt::CaseInsensitive) == 0;
    });
}

void IniFile::clear()
{
    // Leaves no sections at all, not even the unnamed one.
    m_sections.clear();
}

base::Result<> IniFile::updateFile() const
{
    // An empty message from writeFileAtomically() means success; any other text is the error
    // reported.
    const QString failure = text::writeFileAtomically(m_fileName, text::encodeFileText(text(), m_encoding));
    if (failure.isEmpty())
        return base::Ok();
    return base::Error::make(failure);
}
