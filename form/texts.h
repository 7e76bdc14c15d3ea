// Every text the window shows, in UTF-8, written once here for every view;
// the messages the command line shows too are in messages.h.
#pragma once

#include "messages.h"

namespace Texts {

inline constexpr char FormCaption[] = "FrmMain";
inline constexpr char Button1Caption[] = "打开要合并的文件";
inline constexpr char Button2Caption[] = "开始合并";
inline constexpr char Button3Caption[] = "清空文件列表";
inline constexpr char Label2Caption[] = "保存文件名";
// Label1: three lines joined by CR LF, none at the end.
inline constexpr char Label1Caption[] = "请注意打开要合并文件的顺序, \r\n"
                                        "要合并的文件只能是连续录像的文件, \r\n"
                                        "否则合并后的文件播放时时间长度不对";

// OpenDialog1's two filters, the first selected at start; SaveDialog1's one.
inline constexpr char OpenFilterMp4Name[] = "Mp4 Files (*.mp4)";
inline constexpr char OpenFilterMp4Pattern[] = "*.mp4";
inline constexpr char OpenFilterAllName[] = "All Files (*.*)";
inline constexpr char OpenFilterAllPattern[] = "*.*";
inline constexpr char SaveFilter[] = "*.mp4";

// Names read out for the controls that show no caption of their own
// (Edit1 takes Label2's).
inline constexpr char ListBox1Name[] = "要合并的文件";
inline constexpr char ProgressBar1Name[] = "合并进度";

// The one button of a modal message.
inline constexpr char MessageOk[] = "OK";

inline constexpr char Joining[] = "正在合并文件, 请等候...";
// Label3 while a long list is checked, and its sizes asked, before its
// join starts.
inline constexpr char Preparing[] = "正在检查要合并的文件, 请等候...";

} // namespace Texts
