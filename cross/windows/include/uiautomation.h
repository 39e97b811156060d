// mingw-w64's uiautomation.h plus the UI Automation declarations of Windows 10 1709 that JUCE's
// accessibility code uses and mingw-w64 v12 does not declare yet (values as documented for the
// Windows SDK).
#pragma once
#include_next <uiautomation.h>

#ifndef UIA_CaretPositionAttributeId
 #define UIA_IsReadOnlyAttributeId    40015
 #define UIA_CaretPositionAttributeId 40038

 enum CaretPosition
 {
     CaretPosition_Unknown         = 0,
     CaretPosition_EndOfLine       = 1,
     CaretPosition_BeginningOfLine = 2
 };
#endif

#if defined (__cplusplus) && ! defined (__ISelectionProvider2_INTERFACE_DEFINED__)
#define __ISelectionProvider2_INTERFACE_DEFINED__

MIDL_INTERFACE ("14f68475-ee1c-44f6-a869-d239381f0fe7")
ISelectionProvider2 : public ISelectionProvider
{
    virtual HRESULT STDMETHODCALLTYPE get_FirstSelectedItem (IRawElementProviderSimple** retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LastSelectedItem (IRawElementProviderSimple** retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentSelectedItem (IRawElementProviderSimple** retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ItemCount (int* retVal) = 0;
};

__CRT_UUID_DECL (ISelectionProvider2, 0x14f68475, 0xee1c, 0x44f6, 0xa8, 0x69, 0xd2, 0x39, 0x38, 0x1f, 0x0f, 0xe7)
#endif
