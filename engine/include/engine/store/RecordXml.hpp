#pragma once

// XML text form of plain records. A record type names itself and lists its fields once:
//
//     struct SavedCharacter {
//         static constexpr const char* RecordName = "SavedCharacter";
//         int32_t id = 0;
//         template <class Visitor> void Fields(Visitor& v) { v("id", id); }
//     };
//
// and WriteRecord / ReadRecord serve every such type. Field kinds: int32_t, int64_t, std::string,
// std::optional of those three (no value = element left out), std::vector<R> of another record R
// (a wrapper element named after the field holding one R::RecordName element per entry) and, listed
// last, OtherElements, which keeps the elements no earlier field names so that a record written by a
// later release keeps what it added when this one rewrites it.

#include <pugixml.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

/// Thrown by ReadRecord when the text is not a readable record of the asked type; what() says why.
class RecordError : public std::runtime_error {
public:
    /// Message is one line naming the record and the fault.
    explicit RecordError(const std::string& message) : std::runtime_error(message) {}
};

/// The child elements of a record that none of its fields names, each as its own XML text, in stored order.
struct OtherElements {
    std::vector<std::string> elements;
};

namespace detail {

/// True for std::vector<R>, the list field kind.
template <class T> struct IsRecordList : std::false_type {};
/// A std::vector<R> is a list of records R.
template <class R> struct IsRecordList<std::vector<R>> : std::true_type {};

/// Starts a document with the XML declaration and a root named rootName carrying the schema namespaces.
pugi::xml_node BeginRecordDocument(pugi::xml_document& document, const char* rootName);
/// The document as text, two-space indentation, no newline after the root's closing tag.
std::string FinishRecordDocument(const pugi::xml_document& document);
/// Parses text as UTF-8 and answers its root; throws RecordError if malformed or the root is not rootName.
pugi::xml_node ParseRecordDocument(pugi::xml_document& document, std::string_view text, const char* rootName);

/// Writes value as invariant decimal digits into element.
void WriteWhole(pugi::xml_node element, int64_t value);
/// Writes text as escaped content of element; empty text gives an empty element.
void WriteText(pugi::xml_node element, std::string_view text);
/// The whole number held by element, within [min, max]; throws RecordError naming record and field otherwise.
int64_t ReadWhole(pugi::xml_node element, int64_t min, int64_t max, const char* recordName);
/// The text content of element (empty when it has none).
std::string ReadText(pugi::xml_node element);
/// Each child element of parent whose name is not in known, as XML text.
std::vector<std::string> ReadOtherElements(pugi::xml_node parent, const std::vector<std::string_view>& known);
/// Appends the elements read by ReadOtherElements to parent (any that no longer parses is left out).
void WriteOtherElements(pugi::xml_node parent, const std::vector<std::string>& elements);

/// Appends one element per field of record to parent.
template <class R> void WriteFields(pugi::xml_node parent, const R& record);
/// Sets each field of record whose element is a child of parent.
template <class R> void ReadFields(pugi::xml_node parent, R& record);

/// False for every T: lets a static_assert fire only in the branch that is instantiated.
template <class T> inline constexpr bool AlwaysFalse = false;

/// Visitor that appends one element per field; it never changes the record it is shown.
class RecordWriter {
public:
    /// Fields become children of parent (a node of a document the caller owns).
    explicit RecordWriter(pugi::xml_node parent) : parent(parent) {}

    /// Appends the element for one field; fields without a value (empty optional) are left out.
    template <class T> void operator()(const char* name, const T& value) {
        if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>) {
            WriteWhole(parent.append_child(name), value);
        } else if constexpr (std::is_same_v<T, std::optional<int32_t>> ||
                             std::is_same_v<T, std::optional<int64_t>>) {
            if (value.has_value()) {
                WriteWhole(parent.append_child(name), *value);
            }
        } else if constexpr (std::is_same_v<T, OtherElements>) {
            WriteOtherElements(parent, value.elements);
        } else if constexpr (std::is_same_v<T, std::string>) {
            WriteText(parent.append_child(name), value);
        } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
            if (value.has_value()) {
                WriteText(parent.append_child(name), *value);
            }
        } else if constexpr (IsRecordList<T>::value) {
            using Entry = typename T::value_type;
            pugi::xml_node wrapper = parent.append_child(name);
            for (const Entry& entry : value) {
                WriteFields(wrapper.append_child(Entry::RecordName), entry);
            }
        } else {
            static_assert(AlwaysFalse<T>, "record field of a kind the XML form does not support");
        }
    }

private:
    pugi::xml_node parent;
};

/// Visitor that sets each field whose element is present and leaves the others at their defaults.
class RecordReader {
public:
    /// Fields are read from the children of parent; recordName (a static string) goes into error messages.
    RecordReader(pugi::xml_node parent, const char* recordName) : parent(parent), recordName(recordName) {}

    /// Sets value from the first child element called name, if there is one; throws RecordError.
    template <class T> void operator()(const char* name, T& value) {
        if constexpr (std::is_same_v<T, OtherElements>) {
            value.elements = ReadOtherElements(parent, known);
        } else {
            known.emplace_back(name);
            if (const pugi::xml_node element = parent.child(name)) {
                Read(element, value);
            }
        }
    }

private:
    template <class T> void Read(pugi::xml_node element, T& value) {
        if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>) {
            value = static_cast<T>(
                ReadWhole(element, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), recordName));
        } else if constexpr (std::is_same_v<T, std::optional<int32_t>> ||
                             std::is_same_v<T, std::optional<int64_t>>) {
            using Whole = typename T::value_type;
            value = static_cast<Whole>(ReadWhole(element, std::numeric_limits<Whole>::min(),
                                                 std::numeric_limits<Whole>::max(), recordName));
        } else if constexpr (std::is_same_v<T, std::string> ||
                             std::is_same_v<T, std::optional<std::string>>) {
            value = ReadText(element);
        } else if constexpr (IsRecordList<T>::value) {
            using Entry = typename T::value_type;
            value.clear();
            for (const pugi::xml_node item : element.children(Entry::RecordName)) {
                Entry entry{};
                ReadFields(item, entry);
                value.push_back(std::move(entry));
            }
        } else {
            static_assert(AlwaysFalse<T>, "record field of a kind the XML form does not support");
        }
    }

    pugi::xml_node parent;
    const char* recordName;
    std::vector<std::string_view> known; // names of the fields visited so far
};

template <class R> void WriteFields(pugi::xml_node parent, const R& record) {
    RecordWriter writer(parent);
    // Fields() is written once for both directions, so it is not const; the writer only reads.
    const_cast<R&>(record).Fields(writer);
}

template <class R> void ReadFields(pugi::xml_node parent, R& record) {
    RecordReader reader(parent, R::RecordName);
    record.Fields(reader);
}

} // namespace detail

/// The record's XML text (UTF-8 in memory, declared utf-16 to match stored data); elements in field order.
template <class R> std::string WriteRecord(const R& record) {
    pugi::xml_document document;
    detail::WriteFields(detail::BeginRecordDocument(document, R::RecordName), record);
    return detail::FinishRecordDocument(document);
}

/// A new R (constructor defaults) with each field present in text set from it; throws RecordError.
template <class R> R ReadRecord(std::string_view text) {
    pugi::xml_document document;
    const pugi::xml_node root = detail::ParseRecordDocument(document, text, R::RecordName);
    R record{};
    detail::ReadFields(root, record);
    return record;
}

} // namespace engine
