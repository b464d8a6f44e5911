// Prints the declared interface of every class of `_lib`, in registration
// order, as JSON on standard output: each class's parameters (keyword, kind,
// default, meaning), its result's elements (name and kind, read from the
// return type of its eval) and its reference prose. tools/make_reference.py
// renders the `_lib` stub and the README's indicator reference from it. The
// program reads the sections themselves, so it includes no Python header.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/utils.hpp"
#include "lib/lib_classes.hpp"
#include "runtime/params.hpp"

namespace {

using namespace vuzad;

std::string quoted(const char* text) {
    std::string out = "\"";
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += *p;
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += *p;
        }
    }
    return out + "\"";
}

const char* kind_name(rt::ParamKind kind) {
    switch (kind) {
        case rt::ParamKind::Series:
            return "series";
        case rt::ParamKind::Condition:
            return "condition";
        case rt::ParamKind::Value:
            return "value";
        case rt::ParamKind::Int:
            return "int";
        case rt::ParamKind::Float:
            return "float";
        case rt::ParamKind::Bool:
            return "bool";
    }
    return "";
}

std::string default_text(const rt::ParamDecl& p) {
    if (!p.has_default) return "null";
    switch (p.kind) {
        case rt::ParamKind::Int:
            return std::to_string(p.int_default);
        case rt::ParamKind::Float:
            // The shortest digits that read back the same, always with a
            // fraction or an exponent, so that JSON keeps it a float.
            return float_debug_text(p.float_default);
        case rt::ParamKind::Bool:
            return p.bool_default ? "true" : "false";
        default:
            return "null";
    }
}

// A result element's kind: "?" marks one that can be None.
template <class E>
constexpr const char* result_kind() {
    if constexpr (std::is_same_v<E, double>) {
        return "float";
    } else if constexpr (std::is_same_v<E, std::int64_t>) {
        return "int";
    } else if constexpr (std::is_same_v<E, rt::OptInt>) {
        return "int?";
    } else {
        static_assert(std::is_same_v<E, rt::Bool3>);
        return "bool?";
    }
}

template <class R>
struct ResultKinds {
    static constexpr std::array<const char*, 1> kinds{result_kind<R>()};
};
template <>
struct ResultKinds<void> {
    static constexpr std::array<const char*, 0> kinds{};
};
template <class... E>
struct ResultKinds<std::tuple<E...>> {
    static constexpr std::array<const char*, sizeof...(E)> kinds{result_kind<E>()...};
};

template <class T>
std::string describe() {
    using Kinds = ResultKinds<typename rt::EvalOf<decltype(&T::eval)>::Ret>;
    static_assert(Kinds::kinds.size() == T::results.size());
    std::string out = "    {\n      \"name\": " + quoted(T::name) + ",\n      \"params\": [";
    for (std::size_t i = 0; i < T::params.size(); ++i) {
        const rt::ParamDecl& p = T::params[i];
        out += std::string(i == 0 ? "\n" : ",\n") + "        {\"keyword\": " + quoted(p.keyword) + ", \"kind\": \"" +
               kind_name(p.kind) + "\", \"default\": " + default_text(p) + ", \"meaning\": " + quoted(p.meaning) + "}";
    }
    out += T::params.size() == 0 ? "],\n" : "\n      ],\n";
    out += "      \"result\": [";
    for (std::size_t i = 0; i < T::results.size(); ++i) {
        out += std::string(i == 0 ? "" : ", ") + "{\"name\": " + quoted(T::results[i]) + ", \"kind\": \"" +
               Kinds::kinds[i] + "\"}";
    }
    out += "],\n";
    out += "      \"computes\": " + quoted(T::about.computes) + ",\n";
    out += "      \"warmup\": " + quoted(T::about.warmup) + ",\n";
    out += "      \"na\": " + quoted(T::about.na) + ",\n";
    out += "      \"missing\": " + quoted(T::about.missing) + "\n    }";
    return out;
}

}  // namespace

int main() {
    std::string out = "{\n  \"classes\": [\n";
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((out += (I == 0 ? "" : ",\n") + describe<std::tuple_element_t<I, lib::LibClasses>>()), ...);
    }(std::make_index_sequence<std::tuple_size_v<lib::LibClasses>>{});
    out += "\n  ]\n}\n";
    return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
