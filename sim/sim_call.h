#pragma once
// What one call of a simulated operation carries in and out, independent of the operation: the in
// arguments (as recorded texts and as numbers for the behaviour rows) and the out places the answer is
// written to. Every simulated operation is a one-line call of SimObjectBase::answer with these two.

#include "controller/server_interfaces.h"
#include "machine_model.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace uccsim {

std::string bstrToUtf8(BSTR text);
std::string objectLabel(IUnknown* object);

// In arguments in declaration order.
struct CallIn {
    std::vector<std::string> texts; // canonical texts, as recorded (see SimCall)
    std::vector<double> numbers;    // one per argument; NaN for objects, texts and null references
    std::vector<Point> path;        // the points of an array move
};

// Canonical argument texts (see SimCall).
inline std::string argText(std::int32_t value) {
    return std::to_string(value);
}
inline std::string argText(std::uint8_t value) {
    return std::to_string(static_cast<unsigned>(value));
}
inline std::string argText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}
inline std::string argText(BSTR text) {
    return text == nullptr ? "null" : "\"" + bstrToUtf8(text) + "\"";
}
inline std::string argText(const std::int32_t* value) {
    return value == nullptr ? "null" : argText(*value);
}
inline std::string argArray(const double* values, std::int32_t count) {
    if (values == nullptr)
        return "null";
    std::string text = "[";
    const std::int32_t shown = count < 0 ? 0 : (count > 1000 ? 1000 : count);
    for (std::int32_t i = 0; i < shown; ++i) {
        if (i > 0)
            text += ", ";
        text += argText(values[i]);
    }
    return text + "]";
}

namespace detail {
inline constexpr double noNumber = std::numeric_limits<double>::quiet_NaN();
template <class T> void addArg(CallIn& in, T value) {
    if constexpr (std::is_same_v<T, BSTR>) {
        in.texts.push_back(argText(value));
        in.numbers.push_back(noNumber);
    } else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<IUnknown, std::remove_pointer_t<T>>) {
        in.texts.push_back(objectLabel(value));
        in.numbers.push_back(noNumber);
    } else if constexpr (std::is_same_v<T, std::int32_t*> || std::is_same_v<T, const std::int32_t*>) {
        in.texts.push_back(argText(static_cast<const std::int32_t*>(value)));
        in.numbers.push_back(value == nullptr ? noNumber : static_cast<double>(*value));
    } else {
        in.texts.push_back(argText(value));
        in.numbers.push_back(static_cast<double>(value));
    }
}
} // namespace detail

// The in arguments of a call: ins(link, speed, x).
template <class... T> CallIn ins(T... values) {
    CallIn in;
    in.texts.reserve(sizeof...(T));
    in.numbers.reserve(sizeof...(T));
    (detail::addArg(in, values), ...);
    return in;
}

// The out places of a call. An operation either reports an ok flag (values are then written only when it
// is non-zero), is an error query (its code), or writes values unconditionally. Null places are ignored.
struct CallOut {
    using Place = std::variant<std::int32_t*, std::int16_t*, std::uint8_t*, double*>;
    Place ok = static_cast<std::int32_t*>(nullptr);
    bool hasOk = false;
    std::int32_t* code = nullptr;
    bool errorQuery = false;
    std::vector<Place> values;
    BSTR* text = nullptr;                   // the error text of CoUCC_error.errorText
    zmk::IUccMcuState** mcuState = nullptr; // the MCU state object of readMcuState, made when ok

    static CallOut none() { return {}; }
    template <class T> static CallOut okFlag(T* place) {
        CallOut out;
        out.ok = place;
        out.hasOk = true;
        return out;
    }
    static CallOut errorCode(std::int32_t* place) {
        CallOut out;
        out.code = place;
        out.errorQuery = true;
        return out;
    }
    template <class... T> static CallOut reads(T*... places) {
        CallOut out;
        (out.values.push_back(Place(places)), ...);
        return out;
    }
    // Values written when the ok flag is non-zero.
    template <class... T> CallOut& with(T*... places) {
        (values.push_back(Place(places)), ...);
        return *this;
    }
    CallOut& withBytes(std::uint8_t* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            values.push_back(Place(bytes == nullptr ? nullptr : bytes + i));
        return *this;
    }
};

// Writes a number into an out place of any numeric type: reals as they are, integers clamped into the
// type's range (NaN as 0), so no script value can make the conversion undefined.
template <class T> void putNumber(T* out, double value) {
    if (out == nullptr)
        return;
    if constexpr (std::is_floating_point_v<T>) {
        *out = static_cast<T>(value);
    } else {
        if (std::isnan(value))
            *out = 0;
        else if (value <= static_cast<double>(std::numeric_limits<T>::min()))
            *out = std::numeric_limits<T>::min();
        else if (value >= static_cast<double>(std::numeric_limits<T>::max()))
            *out = std::numeric_limits<T>::max();
        else
            *out = static_cast<T>(value);
    }
}

inline void putNumber(const CallOut::Place& place, double value) {
    std::visit([value](auto* out) { putNumber(out, value); }, place);
}

} // namespace uccsim
