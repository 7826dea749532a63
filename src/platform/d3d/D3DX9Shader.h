#pragma once

// The shader compiler as the renderer calls it. This stand-in does not translate HLSL: it preprocesses
// the source (includes through the caller's handler, the caller's defines and the source's own
// #define, #if/#ifdef/#ifndef/#elif/#else/#endif, #error), checks that the entry point exists, and
// builds the constant table from the global declarations of the preprocessed source (explicit
// register(cN) / register(sN) bindings, others allocated in declaration order after the bound ones).
// The code it returns is a well-formed shader token stream whose comment carries a digest of the
// preprocessed source, the entry point and the profile, so different variants give different code.

#include "platform/d3d/D3D9.h"

using D3DXHANDLE = const char*;

inline constexpr DWORD D3DXSHADER_DEBUG = 0x0001;
inline constexpr DWORD D3DXSHADER_SKIPOPTIMIZATION = 0x0004;
inline constexpr DWORD D3DXSHADER_OPTIMIZATION_LEVEL0 = 0x4000;
inline constexpr DWORD D3DXSHADER_OPTIMIZATION_LEVEL1 = 0x0000;
inline constexpr DWORD D3DXSHADER_OPTIMIZATION_LEVEL2 = 0xC000;
inline constexpr DWORD D3DXSHADER_OPTIMIZATION_LEVEL3 = 0x8000;

struct D3DXMACRO {
    const char* Name;  // null ends the list
    const char* Definition;
};

enum D3DXINCLUDE_TYPE : DWORD {
    D3DXINC_LOCAL = 0,
    D3DXINC_SYSTEM = 1,
};

// Supplies the text of an #include. Not reference counted: the caller owns it.
struct ID3DXInclude {
    virtual HRESULT Open(D3DXINCLUDE_TYPE type, const char* fileName, const void* parentData, const void** data,
                         UINT* bytes) = 0;
    virtual HRESULT Close(const void* data) = 0;

protected:
    ~ID3DXInclude() = default;
};

struct ID3DXBuffer : IUnknown {
    virtual void* GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;
};

HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer);

enum D3DXREGISTER_SET : DWORD {
    D3DXRS_BOOL = 0,
    D3DXRS_INT4 = 1,
    D3DXRS_FLOAT4 = 2,
    D3DXRS_SAMPLER = 3,
};

enum D3DXPARAMETER_CLASS : DWORD {
    D3DXPC_SCALAR = 0,
    D3DXPC_VECTOR = 1,
    D3DXPC_MATRIX_ROWS = 2,
    D3DXPC_MATRIX_COLUMNS = 3,
    D3DXPC_OBJECT = 4,
    D3DXPC_STRUCT = 5,
};

enum D3DXPARAMETER_TYPE : DWORD {
    D3DXPT_VOID = 0,
    D3DXPT_BOOL = 1,
    D3DXPT_INT = 2,
    D3DXPT_FLOAT = 3,
    D3DXPT_TEXTURE = 5,
    D3DXPT_SAMPLER = 10,
    D3DXPT_SAMPLER1D = 11,
    D3DXPT_SAMPLER2D = 12,
    D3DXPT_SAMPLER3D = 13,
    D3DXPT_SAMPLERCUBE = 14,
};

struct D3DXCONSTANT_DESC {
    const char* Name;
    D3DXREGISTER_SET RegisterSet;
    UINT RegisterIndex;
    UINT RegisterCount;
    D3DXPARAMETER_CLASS Class;
    D3DXPARAMETER_TYPE Type;
    UINT Rows;
    UINT Columns;
    UINT Elements;
    UINT StructMembers;
    UINT Bytes;
    const void* DefaultValue;
};

struct D3DXCONSTANTTABLE_DESC {
    const char* Creator;
    DWORD Version;
    UINT Constants;
};

struct ID3DXConstantTable : ID3DXBuffer {
    virtual HRESULT GetDesc(D3DXCONSTANTTABLE_DESC* desc) = 0;
    // One description per handle; *count receives 1.
    virtual HRESULT GetConstantDesc(D3DXHANDLE constant, D3DXCONSTANT_DESC* desc, UINT* count) = 0;
    virtual UINT GetSamplerIndex(D3DXHANDLE sampler) = 0;
    // Top-level constants only: a non-null parent gives null.
    virtual D3DXHANDLE GetConstant(D3DXHANDLE parent, UINT index) = 0;
    virtual D3DXHANDLE GetConstantByName(D3DXHANDLE parent, const char* name) = 0;
};

// Profiles "vs_N_M" and "ps_N_M". On failure *shader and *constantTable are null and *errorMsgs (when
// asked for) holds the messages as zero-terminated text.
HRESULT D3DXCompileShader(const char* source, UINT sourceLength, const D3DXMACRO* defines, ID3DXInclude* include,
                          const char* functionName, const char* profile, DWORD flags, ID3DXBuffer** shader,
                          ID3DXBuffer** errorMsgs, ID3DXConstantTable** constantTable);
