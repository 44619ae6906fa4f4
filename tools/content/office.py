"""Facts about the office that every sample page shares: names, places, hours, telephones."""

OFFICE = "岚川市松霖区青禾街道办事处"
OFFICE_SHORT = "青禾街道办事处"
ADDRESS = "松霖区青禾路118号"
SERVICE_CENTRE = "街道便民服务中心（青禾路118号一楼）"
HOURS = "周一至周五上午8:00—12:00，下午14:30—17:30（法定节假日除外）"
SUPERVISION_PHONE = "0591-3852199（街道纪工委）"
DISTRICT_HOTLINE = "0591-3816000（松霖区政务公开办公室）"

# Departments in the order of the department catalogue (jzm1 .. jzm6), then the two bodies that
# handle mediation and petitions.
DEPARTMENTS = {
    "econ": {
        "name": "经济服务站",
        "place": "街道办事处二楼201室",
        "phone": "0591-3852106",
        "head": "陈立新",
    },
    "labour": {
        "name": "社会劳动保障事务站",
        "place": "街道便民服务中心一楼3号、4号窗口",
        "phone": "0591-3852118",
        "head": "林秀英",
    },
    "family": {
        "name": "计生办",
        "place": "街道便民服务中心一楼6号窗口（办公室：办事处三楼302室）",
        "phone": "0591-3852123",
        "head": "黄美珍",
    },
    "civil": {
        "name": "民政办",
        "place": "街道便民服务中心一楼5号窗口（办公室：办事处三楼305室）",
        "phone": "0591-3852131",
        "head": "郑国强",
    },
    "sanitation": {
        "name": "市容环卫站",
        "place": "青禾路120号附楼一层",
        "phone": "0591-3852145",
        "head": "吴建华",
    },
    "office": {
        "name": "党政办公室",
        "place": "街道办事处二楼205室",
        "phone": "0591-3852101",
        "head": "王志明",
    },
    "mediation": {
        "name": "街道人民调解委员会（司法所）",
        "place": "街道办事处一楼108室",
        "phone": "0591-3852160",
        "head": "刘素琴",
    },
    "petition": {
        "name": "街道综治信访维稳中心",
        "place": "街道办事处一楼110室（来访接待室）",
        "phone": "0591-3852166",
        "head": "高建军",
    },
}
