/*
 * Every dialog procedure answers 0 whatever the message, and the style item handler returns a
 * shared variable, so setting that variable beforehand decides what its callers get back.
 */
#include "materials/shaderdialogs.h"

SurfaceStyle* gEditedSurfaceStyle = nullptr;

win32::INT_PTR ShaderDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM) { return 0; }
win32::INT_PTR ImageDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM) { return 0; }
win32::INT_PTR EditShaderColor(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM) { return 0; }
win32::INT_PTR FogDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM) { return 0; }

std::uint8_t gStyleDialogItemAnswer = 0;

std::uint8_t StyleDialogItem(std::int16_t, std::int16_t) { return gStyleDialogItemAnswer; }
