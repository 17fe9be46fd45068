#pragma once

// The maker's contact details, shown on the about page and the data-interface page.
// The addresses use the reserved example domain.
namespace maker {

inline constexpr char kName[] = "岚穹信息技术工作室";
inline constexpr char kWebUrl[] = "https://www.example.com/";
inline constexpr char kMailUrl[] = "mailto:support@example.com";
inline constexpr char kWebLine[] = "网址：https://www.example.com/";
inline constexpr char kMailLine[] = "电子邮件：support@example.com";
inline constexpr char kPostalLine[] = "地址：示例市科技园路 1 号";
inline constexpr char kPostCodeLine[] = "邮编：100000";
inline constexpr char kPhoneLine[] = "电话：010-00000000";
inline constexpr char kFaxLine[] = "传真：010-00000001";

} // namespace maker
