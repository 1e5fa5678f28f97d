// The pages' own words in the languages the program ships; the program names the language.
(function (global) {
  'use strict';
  var texts = {
    English: {
      title: 'Overview', terminals: 'Terminals', online: 'Online', offline: 'Offline',
      yesterday: 'Yesterday', late: 'Late', early: 'Left early', leave: 'On leave', overtime: 'Overtime',
      enrolled: 'Enrolled', fingerprints: 'Fingerprints', cards: 'Cards', faces: 'Faces', passwords: 'Passwords',
      active: 'Employees checking in this month', day: 'Day', download: 'Download new records',
      synctime: 'Synchronise clocks', statistics: 'Recalculate yesterday', attendance: 'Forgotten punches',
      no: 'No.', name: 'Name', group: 'Group', model: 'Model', status: 'Status', pin: 'Pin', unpin: 'Unpin',
      users: 'Users', templates: 'Templates', records: 'Records', ip: 'Address', opendoor: 'Open door',
      info: 'Information', waiting: 'Waiting for Tallyra...', noterminals: 'No terminals'
    },
    Chinese: {
      title: '概览', terminals: '终端', online: '在线', offline: '离线',
      yesterday: '昨日', late: '迟到', early: '早退', leave: '请假', overtime: '加班',
      enrolled: '登记信息', fingerprints: '指纹', cards: '卡', faces: '人脸', passwords: '密码',
      active: '本月每日打卡人数', day: '日', download: '下载新记录',
      synctime: '同步时间', statistics: '重新统计昨日', attendance: '忘打卡处理',
      no: '编号', name: '名称', group: '分组', model: '型号', status: '状态', pin: '置顶', unpin: '取消置顶',
      users: '人员', templates: '模板', records: '记录', ip: '地址', opendoor: '开门',
      info: '信息', waiting: '正在等待 Tallyra……', noterminals: '没有终端'
    }
  };
  var current = texts.English;
  global.I18n = {
    set: function (language) {
      current = texts[language] || (/chin|中文|简体/i.test(language || '') ? texts.Chinese : texts.English);
      document.querySelectorAll('[data-t]').forEach(function (el) { el.textContent = current[el.dataset.t] || el.textContent; });
      document.documentElement.lang = current === texts.Chinese ? 'zh-CN' : 'en';
    },
    t: function (key) { return current[key] || key; }
  };
})(window);
