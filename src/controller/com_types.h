#pragma once
// The COM vocabulary the server interfaces are declared in. On Windows these are the system's own
// IUnknown, IDispatch, IClassFactory, HRESULT and BSTR. Elsewhere a stand-in gives the same vtable slots
// and the same observable rules, so one set of interface declarations serves the Windows DLL, the native
// build and the virtual controller.

#include "platform/platform.h"

#include <cstdint>

#ifdef _WIN32

#include <windows.h>

#include <oaidl.h>
#include <unknwn.h>

static_assert(sizeof(zmk::Guid) == sizeof(GUID), "Guid must have the layout of GUID");

namespace zmk {
inline const GUID& toGuid(const Guid& guid) {
    return reinterpret_cast<const GUID&>(guid);
}
inline const Guid& fromGuid(const GUID& guid) {
    return reinterpret_cast<const Guid&>(guid);
}
} // namespace zmk

#else // stand-in with the same slots and rules

#include <cstdlib>
#include <cstring>

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using UINT = std::uint32_t;
using LCID = std::uint32_t;
using WORD = std::uint16_t;
using DISPID = std::int32_t;
using BOOL = std::int32_t;
using OLECHAR = char16_t;
using BSTR = OLECHAR*;
using LPOLESTR = OLECHAR*;
using GUID = zmk::Guid;
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

#define STDMETHODCALLTYPE
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);

// Opaque stand-ins for the automation types that only the dispatch slots mention; nothing here calls
// those slots, they exist so that the interfaces' own operations sit where they sit on Windows.
struct ITypeInfo;
struct DISPPARAMS;
struct VARIANT;
struct EXCEPINFO;

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* exception, UINT* argumentError) = 0;

protected:
    ~IDispatch() = default;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

// BSTR: a length-prefixed, zero-terminated string of 16-bit units. The 32-bit prefix holds the length in
// bytes, as on Windows; the pointer handed out points at the first unit.
inline BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    auto* block =
        static_cast<unsigned char*>(std::malloc(sizeof(std::uint32_t) + (length + 1u) * sizeof(OLECHAR)));
    if (block == nullptr)
        return nullptr;
    const std::uint32_t bytes = length * static_cast<std::uint32_t>(sizeof(OLECHAR));
    std::memcpy(block, &bytes, sizeof bytes);
    auto* units = reinterpret_cast<OLECHAR*>(block + sizeof(std::uint32_t));
    if (text != nullptr)
        std::memcpy(units, text, length * sizeof(OLECHAR));
    else
        std::memset(units, 0, length * sizeof(OLECHAR));
    units[length] = 0;
    return units;
}

inline BSTR SysAllocString(const OLECHAR* text) {
    if (text == nullptr)
        return nullptr;
    UINT length = 0;
    while (text[length] != 0)
        ++length;
    return SysAllocStringLen(text, length);
}

inline UINT SysStringLen(BSTR text) {
    if (text == nullptr)
        return 0;
    std::uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<unsigned char*>(text) - sizeof(std::uint32_t), sizeof bytes);
    return bytes / static_cast<std::uint32_t>(sizeof(OLECHAR));
}

inline void SysFreeString(BSTR text) {
    if (text != nullptr)
        std::free(reinterpret_cast<unsigned char*>(text) - sizeof(std::uint32_t));
}

namespace zmk {
inline const GUID& toGuid(const Guid& guid) {
    return guid;
}
inline const Guid& fromGuid(const GUID& guid) {
    return guid;
}
} // namespace zmk

#endif
