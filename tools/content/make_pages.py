#!/usr/bin/env python3
"""Writes the kiosk's sample content pages into a content directory.

    make_pages.py <content-dir>

Pages are self-contained UTF-8 HTML: local pages in the kiosk cannot fetch anything from the
network, so there are no external style sheets, scripts, images or fonts. Every page carries
<meta name="kiosk-page"> with its own name, so that a test can tell which page is on screen.
"""

import html
import pathlib
import re
import sys

# Keep the repository free of __pycache__ directories when run from scripts/make-art.
sys.dont_write_bytecode = True

import departments  # noqa: E402
import overview  # noqa: E402
import procedures_family  # noqa: E402
import procedures_internal  # noqa: E402
import procedures_welfare  # noqa: E402
from office import (  # noqa: E402
    ADDRESS, DEPARTMENTS, DISTRICT_HOTLINE, HOURS, OFFICE, OFFICE_SHORT, SERVICE_CENTRE,
    SUPERVISION_PHONE)

# Names the kiosk's catalogue windows and main menu open; a page missing here is a broken button.
PROCEDURE_FILES = [
    "受计生局委托审核办理二胎", "救济金发放", "受计生局委托办理《一胎服务卡》",
    "办理《独生子女父母光荣证》", "办理《流动人口婚育证明》", "申请《再就业优惠证》",
    "办理《再就业优惠证》初审", "办理老年优惠证", "救济对象确认", "城镇居民最低生活保障金初审",
    "部门内部人员调动", "部门内部人员任职", "部门内部人员免职", "部门内部人员奖励",
    "部门内部人员惩处", "部门内部专业技术职务任职资格申报推荐", "部门内部财务支配",
    "部门内部物资采购分配", "小额担保贷款项目审核推荐", "民事纠纷调解", "受理信访",
]
DEPARTMENT_ORDER = ["经济服务站", "社会劳动保障事务站", "计生办", "民政办", "市容环卫站", "党政办公室"]

BLANK_PAGE = ('<!DOCTYPE html><html><head><meta charset="utf-8"><title></title></head>'
              '<body></body></html>\n')

STYLE = """
body { margin: 0; padding: 28px 44px 72px; background: #fdfbf4; color: #222;
  font-family: "Noto Sans CJK SC", sans-serif; font-size: 20px; line-height: 1.8; }
.office { color: #8a6a2a; font-size: 18px; border-bottom: 1px solid #e2d2a8; padding-bottom: 6px; }
h1 { color: #a8140e; font-size: 32px; text-align: center; margin: 24px 0 8px;
  padding-bottom: 14px; border-bottom: 3px double #d8a638; }
h2 { color: #0b3c8c; font-size: 24px; margin: 34px 0 12px; padding: 4px 12px;
  border-left: 6px solid #c0281c; background: #f3f0e4; }
h3 { color: #7a2a10; font-size: 21px; margin: 22px 0 6px; }
p { margin: 10px 0; text-indent: 2em; }
p.lead { background: #fff6dc; border: 1px solid #ecd69a; padding: 12px 16px; text-indent: 2em; }
ol, ul { margin: 8px 0; padding-left: 2em; }
li { margin: 8px 0; }
table { border-collapse: collapse; width: 100%; margin: 10px 0; }
th, td { border: 1px solid #b9c6dc; padding: 8px 12px; vertical-align: top; }
th { background: #e6eef9; color: #0b3c8c; font-weight: bold; text-align: center; }
td.key { background: #f4f7fc; width: 9em; font-weight: bold; color: #334; }
.step { font-weight: bold; color: #0b3c8c; }
.basis { font-weight: bold; color: #7a2a10; }
.qa dt { font-weight: bold; color: #0b3c8c; margin-top: 12px; }
.qa dd { margin: 4px 0 10px 2em; }
.footer { margin-top: 48px; padding-top: 12px; border-top: 1px solid #e2d2a8; color: #777;
  font-size: 18px; text-align: center; }
""".strip()

CHINESE_NUMERALS = "一二三四五六七八九十"


def esc(text):
    return html.escape(text, quote=True)


def page(name, title, category, body):
    return (
        "<!DOCTYPE html>\n"
        '<html lang="zh-CN">\n<head>\n<meta charset="utf-8">\n'
        f'<meta name="kiosk-page" content="{esc(name)}">\n'
        f"<title>{esc(title)} — {esc(OFFICE_SHORT)}</title>\n"
        f"<style>\n{STYLE}\n</style>\n</head>\n<body>\n"
        f'<div class="office">{esc(OFFICE)} · {esc(category)}</div>\n'
        f"{body}"
        f'<div class="footer">{esc(OFFICE)} 主办　　地址：{esc(ADDRESS)}<br>'
        f"本页内容如有变动，以街道便民服务中心公布的为准。</div>\n"
        "</body>\n</html>\n"
    )


def heading(index, text):
    return f"<h2>{CHINESE_NUMERALS[index]}、{esc(text)}</h2>\n"


def key_table(rows):
    cells = "".join(f'<tr><td class="key">{esc(k)}</td><td>{esc(v)}</td></tr>\n' for k, v in rows)
    return f"<table>\n{cells}</table>\n"


def grid(header, rows):
    head = "".join(f"<th>{esc(h)}</th>" for h in header)
    body = "".join("<tr>" + "".join(f"<td>{esc(c)}</td>" for c in row) + "</tr>\n" for row in rows)
    return f"<table>\n<tr>{head}</tr>\n{body}</table>\n"


def items(entries, ordered=True):
    tag = "ol" if ordered else "ul"
    inner = "".join(f"<li>{esc(e)}</li>\n" for e in entries)
    return f"<{tag}>\n{inner}</{tag}>\n"


def render_procedure(p):
    dept = DEPARTMENTS[p["dept"]]
    parts = [f"<h1>{esc(p['title'])}</h1>\n", f'<p class="lead">{esc(p["summary"])}</p>\n']
    sections = [
        ("事项名称", key_table([
            ("事项名称", p["title"]),
            ("事项类别", p["kind"]),
            ("实施主体", OFFICE),
            ("承办机构", dept["name"]),
        ])),
        ("办理依据", "".join(
            f'<p><span class="basis">{esc(doc)}</span>：{esc(text)}</p>\n'
            for doc, text in p["basis"])),
        ("办理条件", items(p["conditions"])),
        ("所需材料", grid(["序号", "材料名称", "份数", "说明"],
                      [(str(i + 1), n, c, note or "—")
                       for i, (n, c, note) in enumerate(p["materials"])])),
        ("办理流程", "<ol>\n" + "".join(
            f'<li><span class="step">{esc(step)}：</span>{esc(text)}</li>\n'
            for step, text in p["steps"]) + "</ol>\n"),
        ("办理时限", f"<p>{esc(p['time'])}</p>\n"),
        ("收费标准", f"<p>{esc(p['fee'])}</p>\n"),
        ("办理地点与咨询电话", key_table([
            ("承办机构", dept["name"]),
            ("办理地点", dept["place"]),
            ("办公时间", HOURS),
            ("咨询电话", dept["phone"]),
            ("监督投诉", SUPERVISION_PHONE),
        ])),
        ("温馨提示", items(p["notes"], ordered=False)),
    ]
    if p["faq"]:
        sections.append(("常见问题", '<dl class="qa">\n' + "".join(
            f"<dt>问：{esc(q)}</dt>\n<dd>答：{esc(a)}</dd>\n" for q, a in p["faq"]) + "</dl>\n"))
    for i, (title, content) in enumerate(sections):
        parts.append(heading(i, title) + content)
    return page(p["file"], p["title"], "行政职权办事指南", "".join(parts))


def render_department(d):
    dept = DEPARTMENTS[d["dept"]]
    parts = [
        f"<h1>{esc(dept['name'])}</h1>\n",
        f'<p class="lead">{esc(d["intro"])}</p>\n',
        heading(0, "主要职责") + items(d["duties"]),
        heading(1, "工作人员与岗位") + grid(["姓名", "职务", "岗位职责"], d["staff"]),
        heading(2, "办公地点") + key_table([
            ("办公地点", dept["place"]),
            ("办公时间", HOURS),
            ("说明", d["hours_note"]),
        ]),
        heading(3, "联系电话") + key_table([
            ("咨询电话", dept["phone"]),
            ("负责人", f"{dept['head']}（{d['staff'][0][1]}）"),
            ("街道便民服务中心", "0591-3852100"),
            ("监督投诉", SUPERVISION_PHONE),
        ]),
        heading(4, "服务承诺") + items(d["pledges"]),
        heading(5, d["extra_title"]) + "".join(f"<p>{esc(t)}</p>\n" for t in d["extra"]),
    ]
    return page(d["file"], dept["name"], "科室设置", "".join(parts))


def render_intro(p):
    parts = [f"<h1>{esc(p['title'])}</h1>\n", f'<p class="lead">{esc(p["lead"])}</p>\n']
    n = 0
    for title, paragraphs in p["sections"]:
        parts.append(heading(n, title) + "".join(f"<p>{esc(t)}</p>\n" for t in paragraphs))
        n += 1
    parts.append(heading(n, "领导班子") + grid(["姓名", "职务", "分工"], p["leaders"]))
    n += 1
    for title, paragraphs in p["after"]:
        parts.append(heading(n, title) + "".join(f"<p>{esc(t)}</p>\n" for t in paragraphs))
        n += 1
    parts.append(heading(n, "办公地址与服务时间") + key_table([
        ("办公地址", ADDRESS),
        ("便民服务中心", SERVICE_CENTRE),
        ("服务时间", HOURS),
        ("党政办公室", DEPARTMENTS["office"]["phone"]),
        ("便民服务中心", "0591-3852100"),
        ("监督投诉", SUPERVISION_PHONE),
        ("区政务公开咨询", DISTRICT_HOTLINE),
    ]))
    return page(p["file"], p["title"], "单位简介", "".join(parts))


def render_functions(p):
    parts = [f"<h1>{esc(p['title'])}</h1>\n", f'<p class="lead">{esc(p["lead"])}</p>\n',
             heading(0, "街道办事处主要职能") + items(p["overall"]),
             heading(1, "各部门职能")]
    for name, what, duties in p["departments"]:
        parts.append(f"<h3>{esc(name)}</h3>\n<p>{esc(name)}是{esc(what)}，主要职能是：</p>\n"
                     + items(duties, ordered=False))
    parts.append(heading(2, "便民服务中心窗口设置")
                 + grid(["窗口", "办理事项", "承办部门"], p["windows"])
                 + f"<p>便民服务中心设在{esc(SERVICE_CENTRE)}，服务时间为{esc(HOURS)}。</p>\n")
    return page(p["file"], p["title"], "部门职能", "".join(parts))


FORBIDDEN = re.compile(r"https?:|<script|<link|<img|<iframe|url\(|@import|src=", re.IGNORECASE)


def check(name, text):
    """Faults that would show on the kiosk: an outside reference, a wrong or missing page name."""
    problems = []
    if FORBIDDEN.search(text):
        problems.append("refers to an outside resource")
    if name != "blank" and f'<meta name="kiosk-page" content="{esc(name)}">' not in text:
        problems.append("has no matching kiosk-page meta")
    return problems


def build():
    pages = {}
    procedures = (procedures_family.PAGES + procedures_welfare.PAGES
                  + procedures_internal.PAGES)
    for p in procedures:
        pages[p["file"]] = render_procedure(p)
    for d in departments.PAGES:
        pages[d["file"]] = render_department(d)
    pages[overview.INTRO["file"]] = render_intro(overview.INTRO)
    pages[overview.FUNCTIONS["file"]] = render_functions(overview.FUNCTIONS)

    errors = []
    if sorted(p["file"] for p in procedures) != sorted(PROCEDURE_FILES):
        errors.append("procedure pages differ from the catalogue's list")
    if [DEPARTMENTS[d["dept"]]["name"] for d in departments.PAGES] != DEPARTMENT_ORDER:
        errors.append("department pages are not in catalogue order")
    if [d["file"] for d in departments.PAGES] != [f"jzm{i}" for i in range(1, 7)]:
        errors.append("department pages are not jzm1 .. jzm6")
    for name, text in pages.items():
        errors.extend(f"{name}.htm: {p}" for p in check(name, text))
    return pages, errors


def main(argv):
    if len(argv) != 2:
        print("usage: make_pages.py <content-dir>", file=sys.stderr)
        return 2
    out = pathlib.Path(argv[1])
    pages, errors = build()
    if errors:
        for e in errors:
            print(f"make_pages: {e}", file=sys.stderr)
        return 1
    out.mkdir(parents=True, exist_ok=True)
    for name, text in pages.items():
        path = out / f"{name}.htm"
        path.write_text(text, encoding="utf-8")
        print(path)
    (out / "blank.html").write_text(BLANK_PAGE, encoding="utf-8")
    print(out / "blank.html")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
