
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=windows-1252">
<meta http-equiv="Pragma" content="no-cache">
<title>Acme Cable Modem : Login</title>
<link rel="stylesheet" type="text/css" href="moto.css">
<script type="text/javascript" src="moto.js"></script>
<script type="text/javascript">
// The password goes out escaped and in base64, never as typed.
function SubmitLogin()
{
    var form = document.login;
    form.loginPassword.value = window.btoa(escape(form.loginPassword.value));
    form.loginText.value = "";
    form.submit();
    return true;
}
</script>
</head>
<body class="moto-body" onload="document.login.loginUsername.focus();">
<div id="moto-content">
<form action=/goform/login method=POST name="login" onsubmit="return SubmitLogin();">
<table class="moto-table-outer" cellspacing='0' cellpadding='0'>
<tr><td class='moto-param-title'>&nbsp;&nbsp;&nbsp;Login</td></tr>
<tr><td>
  <table class="moto-table-content" cellspacing='0' cellpadding='0'>
<tr><td class='moto-param-name'>Username</td><td class='moto-param-value'><input type="text" name="loginUsername" size="20" maxlength="31" value=""></td></tr>
<tr style="display:none"><td class='moto-param-name'>&nbsp;</td><td class='moto-param-value'><input type="text" name="loginText" size="20" maxlength="31" value=""></td></tr>
<tr><td class='moto-param-name'>Password</td><td class='moto-param-value'><input type="password" name="loginPassword" size="20" maxlength="31" value=""></td></tr>
<tr><td colspan=2 align='center'><input type="submit" class="moto-button" value="Login"></td></tr>
  </table>
</td></tr>
</table>
</form>
</div>
</body>
</html>
