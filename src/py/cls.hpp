#pragma once
// One class template for every Python class of the library.
//
// A payload type T (the native value a Python object holds) gets its Python
// class from a specialisation of `ClassDef<T>` that names the class and lists
// its members in one table: constructor, methods, static methods, properties
// and slots. The wrappers generated here bind the arguments, check the owner
// thread, borrow the receiver, convert each argument, call the native
// operation, convert the result and hand any error back to the interpreter.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "py/args.hpp"
#include "py/convert.hpp"
#include "py/error.hpp"

namespace vuzad::py {

// Specialised per payload type with:
//   static constexpr const char* name;        the class name
//   static constexpr const char* type_path;   only for thread-bound classes
//   static std::vector<Member> members();     the member table
template <class T>
struct ClassDef;

template <class T>
concept Bound = requires { ClassDef<T>::name; };

template <class T>
constexpr bool thread_bound = requires { ClassDef<T>::type_path; };

// ---- the instance and its borrow flag ----

template <class T>
struct Instance {
    PyObject ob_base;
    std::int64_t borrow;  // 0 free, n > 0 shared borrows, -1 one exclusive borrow
    std::thread::id owner;
    alignas(T) unsigned char storage[sizeof(T)];

    T& value() noexcept { return *std::launder(reinterpret_cast<T*>(storage)); }
};

// The borrows of an instance's flag. A thread-bound instance is borrowed only
// on its owner thread, after that check, so its flag takes plain loads and
// stores; any other instance can be reached from several threads, and its
// flag changes atomically.
template <bool Atomic>
class SharedBorrow {
public:
    explicit SharedBorrow(std::int64_t& flag) : flag_(&flag) {
        if constexpr (Atomic) {
            std::atomic_ref<std::int64_t> a(flag);
            std::int64_t v = a.load(std::memory_order_relaxed);
            do {
                if (v < 0) raise_runtime_error("Already mutably borrowed");
            } while (!a.compare_exchange_weak(v, v + 1, std::memory_order_acquire, std::memory_order_relaxed));
        } else {
            if (flag < 0) raise_runtime_error("Already mutably borrowed");
            ++flag;
        }
    }
    SharedBorrow(SharedBorrow&& o) noexcept : flag_(std::exchange(o.flag_, nullptr)) {}
    SharedBorrow(const SharedBorrow&) = delete;
    SharedBorrow& operator=(const SharedBorrow&) = delete;
    SharedBorrow& operator=(SharedBorrow&&) = delete;
    ~SharedBorrow() {
        if (!flag_) return;
        if constexpr (Atomic) {
            std::atomic_ref<std::int64_t>(*flag_).fetch_sub(1, std::memory_order_release);
        } else {
            --*flag_;
        }
    }

private:
    std::int64_t* flag_;
};

template <bool Atomic>
class ExclusiveBorrow {
public:
    explicit ExclusiveBorrow(std::int64_t& flag) : flag_(&flag) {
        bool taken;
        if constexpr (Atomic) {
            std::int64_t expected = 0;
            taken = std::atomic_ref<std::int64_t>(flag).compare_exchange_strong(expected, -1, std::memory_order_acquire,
                                                                                std::memory_order_relaxed);
        } else {
            taken = flag == 0;
            if (taken) flag = -1;
        }
        if (!taken) raise_runtime_error("Already borrowed");
    }
    ExclusiveBorrow(ExclusiveBorrow&& o) noexcept : flag_(std::exchange(o.flag_, nullptr)) {}
    ExclusiveBorrow(const ExclusiveBorrow&) = delete;
    ExclusiveBorrow& operator=(const ExclusiveBorrow&) = delete;
    ExclusiveBorrow& operator=(ExclusiveBorrow&&) = delete;
    ~ExclusiveBorrow() {
        if (!flag_) return;
        if constexpr (Atomic) {
            std::atomic_ref<std::int64_t>(*flag_).store(0, std::memory_order_release);
        } else {
            *flag_ = 0;
        }
    }

private:
    std::int64_t* flag_;
};

template <class T>
PyTypeObject* type_object();

// The instance behind `o` when it is an object of T's class (after the owner
// check for thread-bound classes), else nullptr.
template <class T>
Instance<T>* instance_or_null(PyObject* o) {
    if (Py_TYPE(o) != type_object<T>()) return nullptr;
    auto* inst = reinterpret_cast<Instance<T>*>(o);
    if constexpr (thread_bound<T>) {
        if (inst->owner != std::this_thread::get_id()) {
            raise_fault(std::string(ClassDef<T>::type_path) + " is unsendable, but sent to another thread");
        }
    }
    return inst;
}

template <class T>
Instance<T>* instance_of(PyObject* o) {
    Instance<T>* inst = instance_or_null<T>(o);
    if (inst == nullptr) raise_cannot_convert(o, ClassDef<T>::name);
    return inst;
}

// A shared borrow of an object's value, held for one call.
template <class T>
class Shared {
public:
    explicit Shared(PyObject* o) : Shared(instance_of<T>(o)) {}
    const T& get() const noexcept { return inst_->value(); }
    PyObject* object() const noexcept { return &inst_->ob_base; }

private:
    explicit Shared(Instance<T>* inst) : inst_(inst), borrow_(inst->borrow) {}
    Instance<T>* inst_;
    SharedBorrow<!thread_bound<T>> borrow_;
};

// An exclusive borrow of an object's value, held for one call.
template <class T>
class Exclusive {
public:
    explicit Exclusive(PyObject* o) : Exclusive(instance_of<T>(o)) {}
    T& get() const noexcept { return inst_->value(); }
    PyObject* object() const noexcept { return &inst_->ob_base; }

private:
    explicit Exclusive(Instance<T>* inst) : inst_(inst), borrow_(inst->borrow) {}
    Instance<T>* inst_;
    ExclusiveBorrow<!thread_bound<T>> borrow_;
};

// A new Python object of T's class holding `value`.
template <class T>
Ref make_instance(T value) {
    static_assert(std::is_nothrow_move_constructible_v<T>);
    PyTypeObject* type = type_object<T>();
    static const auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
    Ref obj = checked(alloc(type, 0));
    auto* inst = reinterpret_cast<Instance<T>*>(obj.get());
    inst->borrow = 0;
    inst->owner = std::this_thread::get_id();
    new (inst->storage) T(std::move(value));
    return obj;
}

// Library objects convert to and from their payloads: `from` copies the value
// under a shared borrow, `to` wraps a value in a new object.
template <Bound T>
struct Convert<T> {
    static T from(PyObject* o) { return Shared<T>(o).get(); }
    static Ref to(T&& v) { return make_instance<T>(std::move(v)); }
    static Ref to(const T& v) { return make_instance<T>(T(v)); }
};

// ---- argument conversion ----

template <class T>
constexpr bool is_optional = false;
template <class T>
constexpr bool is_optional<std::optional<T>> = true;

// A parameter whose default `Value` applies only when it is omitted: a given
// value, None included, is converted as T. The text signature shows the
// default as Python writes it. `Value` is any constant that T holds exactly
// (a whole-valued float default is written as an int: a floating-point
// template argument is not accepted by every compiler).
template <class T, auto Value>
struct Default {
    static_assert(static_cast<decltype(Value)>(static_cast<T>(Value)) == Value, "the default must convert exactly");
    T value;
};

// How each kind of parameter converts, what an omitted one holds, and how
// the text signature shows it (empty: required). An optional shows "None".
template <class A>
struct Arg {
    using Holder = std::remove_cvref_t<A>;
    static Holder convert(PyObject* o) { return from_py<Holder>(o); }
    static Holder missing() {
        if constexpr (is_optional<Holder>) {
            return Holder{std::nullopt};
        } else {
            raise_fault("an argument without a default was not given");
        }
    }
    static std::string shown() { return is_optional<Holder> ? "None" : ""; }
    static decltype(auto) unwrap(Holder& h) { return std::move(h); }
};

template <class T, auto Value>
struct Arg<Default<T, Value>> {
    using Holder = Default<T, Value>;
    static Holder convert(PyObject* o) { return Holder{from_py<T>(o)}; }
    static Holder missing() { return Holder{static_cast<T>(Value)}; }
    static std::string shown() {
        Ref text = checked(PyObject_Repr(to_py(static_cast<T>(Value)).get()));
        return from_py<std::string>(text.get());
    }
    static Holder unwrap(Holder& h) { return std::move(h); }
};

template <Bound U>
struct Arg<const U&> {
    using Holder = Shared<U>;
    static Holder convert(PyObject* o) { return Holder(o); }
    static Holder missing() { raise_fault("an argument without a default was not given"); }
    static std::string shown() { return ""; }
    static const U& unwrap(Holder& h) { return h.get(); }
};

template <Bound U>
struct Arg<U&> {
    using Holder = Exclusive<U>;
    static Holder convert(PyObject* o) { return Holder(o); }
    static Holder missing() { raise_fault("an argument without a default was not given"); }
    static std::string shown() { return ""; }
    static U& unwrap(Holder& h) { return h.get(); }
};

// The value `convert()` makes of the argument `name`; its TypeError becomes
// "argument '<name>': ..." with the original as the cause.
template <class F>
decltype(auto) convert_named(const char* name, F&& convert) {
    try {
        return convert();
    } catch (...) {
        rethrow_for_argument(name);
    }
}

template <class A>
typename Arg<A>::Holder convert_argument(PyObject* o, const char* name) {
    if (o == nullptr) return Arg<A>::missing();
    return convert_named(name, [&] { return Arg<A>::convert(o); });
}

// Converts the bound arguments in parameter order and calls `f` with them.
template <class... A, class F>
decltype(auto) call_with_arguments(PyObject* const* bound, const Signature& sig, F&& f) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) -> decltype(auto) {
        // Braced initialisation converts left to right.
        std::tuple<typename Arg<A>::Holder...> holders{convert_argument<A>(bound[I], sig.name(I))...};
        return f(Arg<A>::unwrap(std::get<I>(holders))...);
    }(std::index_sequence_for<A...>{});
}

template <class R, class F>
Ref result_of(F&& f) {
    if constexpr (std::is_void_v<R>) {
        f();
        return Ref::borrow(Py_None);
    } else {
        return to_py(f());
    }
}

// ---- function shapes ----

template <class F>
struct FnTraits;
template <class R, class... A>
struct FnTraits<R (*)(A...)> {
    using Ret = R;
    using Class = void;
    static constexpr bool member = false;
    static constexpr bool is_const = false;
    static constexpr std::size_t arity = sizeof...(A);
    template <template <class...> class L>
    using Args = L<A...>;
};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...)> : FnTraits<R (*)(A...)> {
    using Class = C;
    static constexpr bool member = true;
};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const> : FnTraits<R (*)(A...)> {
    using Class = C;
    static constexpr bool member = true;
    static constexpr bool is_const = true;
};

template <class T, bool Const>
using ReceiverOf = std::conditional_t<Const, Shared<T>, Exclusive<T>>;

// ---- members ----

struct Member {
    enum class Kind { Ctor, Method, GetSet, Slot, ClassAttr } kind;
    const char* name = nullptr;
    PyCFunction method = nullptr;
    int flags = 0;
    const char* doc = nullptr;
    getter get = nullptr;
    setter set = nullptr;
    int slot = 0;
    void* slot_fn = nullptr;
    Ref (*make)() = nullptr;
};

template <class... A>
struct TypeList {};

template <class T>
constexpr const char* owner_name() {
    if constexpr (std::is_void_v<T>) {
        return "";
    } else {
        return ClassDef<T>::name;
    }
}

// A native function as a Python callable of class T (void: of a module),
// with its parameters named in `Names`: a member function of T (the receiver
// borrowed shared when the function is const, else exclusive), a free
// function (a static method or a module function), or with `Construct` the
// constructor, whose result becomes the new object.
template <class T, Text Name, auto Fn, Text Names, bool Construct = false>
struct Native {
    using Tr = FnTraits<decltype(Fn)>;
    static constexpr auto names = parameter_names<Names>();
    static_assert(names.size() == Tr::arity, "name every parameter of the native function, in order");

    template <class... A>
    static std::vector<Param> params(TypeList<A...>) {
        return named_params(names, {Arg<A>::shown()...});
    }
    // Made once, on first use, out of line: the entry points stay small.
    [[gnu::noinline, gnu::cold]] static Signature make_sig() {
        return Signature(owner_name<T>(), Name.view(), params(typename Tr::template Args<TypeList>{}), Tr::member);
    }
    static const Signature& sig() {
        static const Signature s = make_sig();
        return s;
    }

    template <class... A>
    static Ref invoke(PyObject* self, PyObject* const* bound, TypeList<A...>) {
        using R = typename Tr::Ret;
        if constexpr (Tr::member) {
            ReceiverOf<T, Tr::is_const> recv(self);
            return call_with_arguments<A...>(bound, sig(), [&](auto&&... a) {
                return result_of<R>(
                    [&]() -> decltype(auto) { return (recv.get().*Fn)(std::forward<decltype(a)>(a)...); });
            });
        } else if constexpr (Construct) {
            return call_with_arguments<A...>(
                bound, sig(), [&](auto&&... a) { return make_instance<T>(Fn(std::forward<decltype(a)>(a)...)); });
        } else {
            return call_with_arguments<A...>(bound, sig(), [&](auto&&... a) {
                return result_of<R>([&]() -> decltype(auto) { return Fn(std::forward<decltype(a)>(a)...); });
            });
        }
    }
    static Ref call(PyObject* self, PyObject* const* bound) {
        return invoke(self, bound, typename Tr::template Args<TypeList>{});
    }

    using Entry = py::Entry<&sig, &call, Tr::arity>;
};

// A method table row of a class from an entry's method definition.
inline Member method_member(const PyMethodDef& def) {
    return Member{.kind = Member::Kind::Method,
                  .name = def.ml_name,
                  .method = def.ml_meth,
                  .flags = def.ml_flags,
                  .doc = def.ml_doc};
}

// A method (member function of T: const borrows shared, non-const exclusive)
// or a static method (free function), with its parameters named in order:
// "count", "df, timeframe".
template <class T, Text Name, auto Fn, Text Names = "">
Member method() {
    using N = Native<T, Name, Fn, Names>;
    return method_member(N::Entry::def(Name.c_str(), N::Tr::member ? 0 : METH_STATIC));
}

// The constructor: a function returning the payload.
template <class T, auto Fn, Text Names = "">
Member ctor() {
    using N = Native<T, "__new__", Fn, Names, true>;
    return Member{.kind = Member::Kind::Ctor,
                  .doc = N::sig().text_signature().c_str(),
                  .slot_fn = reinterpret_cast<void*>(&N::Entry::construct)};
}

template <class T, auto Get>
PyObject* get_impl(PyObject* self, void*) noexcept {
    return guarded(
        [&] {
            Shared<T> recv(self);
            return to_py(std::invoke(Get, recv.get())).release();
        },
        static_cast<PyObject*>(nullptr));
}

template <class T, Text Name, auto Set>
int set_impl(PyObject* self, PyObject* value, void*) noexcept {
    using Args = typename FnTraits<decltype(Set)>::template Args<std::tuple>;
    using V = std::tuple_element_t<std::tuple_size_v<Args> - 1, Args>;
    return guarded(
        [&] {
            if (value == nullptr) throw Error(PyExc_AttributeError, "can't delete attribute");
            // The new value is converted before the object is borrowed.
            auto converted = convert_argument<V>(value, Name.c_str());
            Exclusive<T> recv(self);
            std::invoke(Set, recv.get(), Arg<V>::unwrap(converted));
            return 0;
        },
        -1);
}

// A read-only property, or a settable one when `Set` is given.
template <class T, Text Name, auto Get, auto Set = nullptr>
Member property(const char* doc = nullptr) {
    setter s = nullptr;
    if constexpr (!std::is_null_pointer_v<decltype(Set)>) s = &set_impl<T, Name, Set>;
    return Member{.kind = Member::Kind::GetSet, .name = Name.c_str(), .doc = doc, .get = &get_impl<T, Get>, .set = s};
}

// ---- slots ----

template <class T, auto Fn>
PyObject* unary_slot(PyObject* self) noexcept {
    return guarded(
        [&] {
            ReceiverOf<T, FnTraits<decltype(Fn)>::is_const> recv(self);
            return to_py(std::invoke(Fn, recv.get())).release();
        },
        static_cast<PyObject*>(nullptr));
}

template <class T, auto Fn>
Member slot_str() {
    return Member{
        .kind = Member::Kind::Slot, .slot = Py_tp_str, .slot_fn = reinterpret_cast<void*>(&unary_slot<T, Fn>)};
}
template <class T, auto Fn>
Member slot_repr() {
    return Member{
        .kind = Member::Kind::Slot, .slot = Py_tp_repr, .slot_fn = reinterpret_cast<void*>(&unary_slot<T, Fn>)};
}
template <class T, auto Fn>
Member slot_int() {
    return Member{
        .kind = Member::Kind::Slot, .slot = Py_nb_int, .slot_fn = reinterpret_cast<void*>(&unary_slot<T, Fn>)};
}

template <class T, auto Fn>
Py_ssize_t len_impl(PyObject* self) noexcept {
    return guarded(
        [&] {
            Shared<T> recv(self);
            const std::uint64_t n = (recv.get().*Fn)();
            if (n > static_cast<std::uint64_t>(PY_SSIZE_T_MAX))
                raise_overflow_error("length does not fit a Py_ssize_t");
            return static_cast<Py_ssize_t>(n);
        },
        static_cast<Py_ssize_t>(-1));
}
template <class T, auto Fn>
Member slot_len() {
    return Member{
        .kind = Member::Kind::Slot, .slot = Py_mp_length, .slot_fn = reinterpret_cast<void*>(&len_impl<T, Fn>)};
}

template <class T, auto Fn, Text Param>
PyObject* getitem_impl(PyObject* self, PyObject* key) noexcept {
    using K = std::tuple_element_t<0, typename FnTraits<decltype(Fn)>::template Args<std::tuple>>;
    return guarded(
        [&] {
            Shared<T> recv(self);
            auto k = convert_argument<K>(key, Param.c_str());
            return to_py((recv.get().*Fn)(std::move(k))).release();
        },
        static_cast<PyObject*>(nullptr));
}
template <class T, auto Fn, Text Param>
Member slot_getitem() {
    return Member{.kind = Member::Kind::Slot,
                  .slot = Py_mp_subscript,
                  .slot_fn = reinterpret_cast<void*>(&getitem_impl<T, Fn, Param>)};
}

// `__iter__` returning the object itself, under an exclusive borrow.
template <class T>
PyObject* iter_self_impl(PyObject* self) noexcept {
    return guarded(
        [&] {
            Exclusive<T> recv(self);
            return Ref::borrow(self).release();
        },
        static_cast<PyObject*>(nullptr));
}
template <class T>
Member slot_iter_self() {
    return Member{
        .kind = Member::Kind::Slot, .slot = Py_tp_iter, .slot_fn = reinterpret_cast<void*>(&iter_self_impl<T>)};
}

// `__next__` from a function returning an optional: nothing ends the iteration.
template <class T, auto Fn>
PyObject* next_impl(PyObject* self) noexcept {
    return guarded(
        [&] {
            ReceiverOf<T, FnTraits<decltype(Fn)>::is_const> recv(self);
            auto v = (recv.get().*Fn)();
            if (!v) {
                // The end of every iteration: set directly, not thrown.
                PyErr_SetString(PyExc_StopIteration, "No more items");
                return static_cast<PyObject*>(nullptr);
            }
            return to_py(std::move(*v)).release();
        },
        static_cast<PyObject*>(nullptr));
}
template <class T, auto Fn>
Member slot_next() {
    return Member{
        .kind = Member::Kind::Slot, .slot = Py_tp_iternext, .slot_fn = reinterpret_cast<void*>(&next_impl<T, Fn>)};
}

// Rich comparison: `Fn(other, op)` returns a Ref (NotImplemented allowed).
template <class T, auto Fn>
PyObject* richcompare_impl(PyObject* self, PyObject* other, int op) noexcept {
    return guarded(
        [&] {
            Shared<T> recv(self);
            return (recv.get().*Fn)(other, op).release();
        },
        static_cast<PyObject*>(nullptr));
}
template <class T, auto Fn>
Member slot_richcompare() {
    return Member{.kind = Member::Kind::Slot,
                  .slot = Py_tp_richcompare,
                  .slot_fn = reinterpret_cast<void*>(&richcompare_impl<T, Fn>)};
}

// A class attribute holding an object made once, when the type is built.
template <class T>
Member class_attr(const char* name, Ref (*make)()) {
    return Member{.kind = Member::Kind::ClassAttr, .name = name, .make = make};
}

// ---- the type object ----

namespace detail {
// Builds a heap type from the member table into `cell`, which holds the type
// before its class attributes are made; the tables handed to the interpreter
// live for the process, like the type itself.
void build_type(const char* name, std::size_t basic_size, std::vector<Member> members, destructor dealloc,
                PyObject*& cell);
void report_foreign_drop(const char* type_path) noexcept;
}  // namespace detail

template <class T>
void dealloc_impl(PyObject* self) noexcept {
    auto* inst = reinterpret_cast<Instance<T>*>(self);
    bool destroy = true;
    if constexpr (thread_bound<T>) {
        if (inst->owner != std::this_thread::get_id()) {
            // The value belongs to its thread: it is left alive rather than
            // released where it was never meant to be touched.
            detail::report_foreign_drop(ClassDef<T>::type_path);
            destroy = false;
        }
    }
    if (destroy) inst->value().~T();
    PyTypeObject* type = Py_TYPE(self);
    const auto free_fn = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
    free_fn(self);
    Py_DECREF(reinterpret_cast<PyObject*>(type));
}

template <class T>
[[gnu::noinline, gnu::cold]] void build_type_of(PyObject*& cell) {
    detail::build_type(ClassDef<T>::name, sizeof(Instance<T>), ClassDef<T>::members(), &dealloc_impl<T>, cell);
}

template <class T>
PyTypeObject* type_object() {
    // One-time cell: built on first use under the interpreter lock and kept
    // for the process; a failed build caches nothing.
    static PyObject* cell = nullptr;
    if (cell == nullptr) [[unlikely]] {
        build_type_of<T>(cell);
    }
    return reinterpret_cast<PyTypeObject*>(cell);
}

}  // namespace vuzad::py
